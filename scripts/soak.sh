#!/usr/bin/env bash
# Kill soak: plays carry-autoplay on one saved game and kills it with SIGKILL at seeded random
# moments, restarting it each time. After every kill the saved game is checked:
#   - the store file passes SQLite's integrity check and nothing was set aside (*.damaged-*);
#   - the stored level never goes back, and the next run resumes at it (its first completed
#     level is the stored one + 1);
#   - no money is lost: what was earned plus what lies in the pile never shrinks from one kill
#     to the next (a kill loses at most the frame batch being written, which never holds a
#     loss: the pile is emptied in the same batch as the balance grows);
#   - no money is made: a stored pile with no coins is worth nothing (the coins of a collection
#     still flying are in the balance already, never in the stored pile as well);
#   - the items' books of the level being played balance:
#     picked up = carried on the stack + waiting in machines + in production + produced.
#
#   scripts/soak.sh [--kills N] [--seed S] [--bin CARRY_AUTOPLAY] [--data DIR] [--max-run SECONDS]
#
# Prints one line per kill and a summary (kills, corrupt, regressions, money lost and made, books off);
# exits non-zero when any check failed. Needs python3 (with its sqlite3 module).
set -euo pipefail
cd "$(dirname "$0")/.."

kills=30
seed=1
bin=build/release/apps/carry-autoplay/carry-autoplay
data=""
max_run=2.0
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) kills="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --bin) bin="$2"; shift 2 ;;
    --data) data="$2"; shift 2 ;;
    --max-run) max_run="$2"; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "soak: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$kills" in ''|*[!0-9]*) echo "soak: --kills expects a whole number, got '$kills'" >&2; exit 2 ;; esac
case "$seed" in ''|*[!0-9]*) echo "soak: --seed expects a whole number, got '$seed'" >&2; exit 2 ;; esac
[ -x "$bin" ] || { echo "soak: $bin is not built (cmake --build --preset release --target carry-autoplay)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "soak: python3 is needed to read the saved game" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cf-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -n "$data" ] || data="$work/save"
mkdir -p "$data"

exec python3 - "$bin" "$data" "$work" "$kills" "$seed" "$max_run" "$PWD/content" <<'PY'
import glob, json, os, random, re, signal, sqlite3, subprocess, sys, time

bin_, data, work, kills, seed, max_run, content = sys.argv[1:8]
kills, seed, max_run = int(kills), int(seed), float(max_run)
rng = random.Random(seed)
PREFIX = "CarryFactoryKaldor"
db_path = os.path.join(data, "prefs.sqlite3")

def recipe_inputs(machine_id):
    try:
        with open(os.path.join(content, "Resources/KaldorBase/Recipes", machine_id + ".json")) as f:
            return sum(i.get("count", 1) for i in json.load(f).get("inputs", []))
    except OSError:
        return 1

def read_store():
    """The saved game as a dict of logical key -> value, after the integrity check."""
    if not os.path.exists(db_path):
        return {}, "ok"
    con = sqlite3.connect("file:" + db_path + "?mode=ro", uri=True)
    try:
        verdict = con.execute("PRAGMA integrity_check").fetchone()[0]
        rows = con.execute("SELECT key, value FROM prefs").fetchall()
    finally:
        con.close()
    store = {k[len(PREFIX):]: v for k, v in rows if k.startswith(PREFIX)}
    return store, verdict

def as_int(v, default=0):
    try:
        return int(v)
    except (TypeError, ValueError):
        return default

def money(store):
    earned = as_int(store.get("TotalMoney"), 0)
    return earned + as_int(store.get("TotalMoneyPrice"), 0)

def pile_made_money(store):
    """The stored pile's value when it has no coins (nothing else is right there)."""
    if as_int(store.get("MoneyCount")) > 0:
        return 0
    return as_int(store.get("TotalMoneyPrice"), 0)

def books(store):
    level = as_int(store.get("Level"), 0) + 1
    f = str(level)
    spawn = re.compile("^" + f + r"[A-Za-z].*\(.*\)$")
    machine = re.compile("^" + f + r"_([^_]+)_(.+)$")
    picked = sum(1 for k, v in store.items() if spawn.match(k) and as_int(v) == 1)
    stacked = 0
    text = store.get("PlayerStack" + f)
    if text:
        try:
            stacked = len(json.loads(text).get("data", []))
        except ValueError:
            stacked = -1
    waiting = producing = 0
    for k, v in store.items():
        m = machine.match(k)
        if not m:
            continue
        if m.group(2) == "Running":
            producing += recipe_inputs(m.group(1)) * (1 if as_int(v) == 1 else 0)
        else:
            waiting += as_int(v)
    produced = as_int(store.get(f + "collectedItems"), 0)
    # Every production consumes one recipe's inputs; the shipped recipes take one item each.
    return picked, stacked, waiting, producing, produced

failures = {"corrupt": 0, "set aside": 0, "regressions": 0, "resume": 0, "books": 0, "money made": 0}
money_lost = 0
prev_level, prev_money = None, None
expected_first = None
started = time.monotonic()
levels_done = 0
for k in range(1, kills + 1):
    out = open(os.path.join(work, "out"), "wb")
    err = open(os.path.join(work, "err"), "wb")
    p = subprocess.Popen([bin_, "--levels", "100000", "--data", data], stdout=out, stderr=err)
    time.sleep(rng.uniform(0.05, max_run))
    if p.poll() is None:
        p.send_signal(signal.SIGKILL)
    p.wait()
    out.close(); err.close()
    with open(os.path.join(work, "out")) as f:
        lines = f.read().split("\n")
    completed = [int(m.group(1)) for m in (re.match(r"^level (\d+):", l) for l in lines) if m]
    levels_done += len(completed)
    notes = []
    if p.returncode not in (-signal.SIGKILL,):
        with open(os.path.join(work, "err")) as f:
            notes.append("exited %s before the kill: %s" % (p.returncode, f.read().strip()[-300:]))
        failures["regressions"] += 1
    if completed and expected_first is not None and completed[0] != expected_first:
        notes.append("resumed at level %d, the store said %d" % (completed[0], expected_first))
        failures["resume"] += 1
    store, verdict = read_store()
    if verdict != "ok":
        notes.append("integrity check: " + verdict)
        failures["corrupt"] += 1
    aside = glob.glob(os.path.join(data, "*damaged*")) + [
        k for k in store if k.endswith("_Unreadable")]
    if aside:
        notes.append("set aside: " + ", ".join(os.path.basename(a) for a in aside))
        failures["set aside"] += 1
    level = as_int(store.get("Level"), 0)
    if prev_level is not None and level < prev_level:
        notes.append("stored level went back from %d to %d" % (prev_level, level))
        failures["regressions"] += 1
    m = money(store)
    if prev_money is not None and m < prev_money:
        notes.append("money went from %d to %d" % (prev_money, m))
        money_lost += prev_money - m
    made = pile_made_money(store)
    if made:
        notes.append("the stored pile has no coins but is worth %d" % made)
        failures["money made"] += 1
    picked, stacked, waiting, producing, produced = books(store)
    if picked != stacked + waiting + producing + produced:
        notes.append("books: picked %d != stacked %d + in machines %d + in production %d + produced %d"
                     % (picked, stacked, waiting, producing, produced))
        failures["books"] += 1
    print("kill %3d: level %d, money %d, picked %d = %d+%d+%d+%d%s" % (
        k, level + 1, m, picked, stacked, waiting, producing, produced,
        ("  <-- " + "; ".join(notes)) if notes else ""), flush=True)
    prev_level, prev_money = level, m
    expected_first = level + 1

elapsed = time.monotonic() - started
bad = sum(failures.values()) + (1 if money_lost else 0)
print("soak: %d kills in %.0f s, %d levels completed; corrupt %d, set aside %d, regressions %d, "
      "resume errors %d, money lost %d, money made %d, books off %d" % (
          kills, elapsed, levels_done, failures["corrupt"], failures["set aside"],
          failures["regressions"], failures["resume"], money_lost, failures["money made"],
          failures["books"]))
sys.exit(1 if bad else 0)
PY
