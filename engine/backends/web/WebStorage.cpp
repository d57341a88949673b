/*
 * Keeps named texts in the browser's localStorage through three small JavaScript functions. Each
 * catches the exceptions that storage can throw, so C++ sees only a null pointer, a result code or
 * nothing at all. Text crosses the border as zero-terminated UTF-8.
 */
#include "engine/backends/web/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>

namespace engine {

namespace {

// clang-format off
EM_JS(char*, cf_web_storage_get, (const char* name), {
    var v = null;
    try {
        // Gives null for a name that was never stored, while an empty stored text still comes back
        // as a text.
        v = window.localStorage.getItem(UTF8ToString(name));
    } catch (e) {
        v = null;
    }
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// clang-format on

// 0 written, 1 over the quota, 2 refused for another reason.
// clang-format off
EM_JS(int, cf_web_storage_set, (const char* name, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
        return 0;
    } catch (e) {
        // Browsers report a full store under different names; 22 is the old numeric code for the
        // same error.
        var quota = e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' ||
                                                                          e.code === 22);
        return quota ? 1 : 2;
    }
});
// clang-format on

// clang-format off
EM_JS(void, cf_web_storage_remove, (const char* name), {
    try {
        window.localStorage.removeItem(UTF8ToString(name));
    } catch (e) {
    }
});
// clang-format on

} // namespace

std::optional<std::string> WebLocalStorage::Read(const std::string& name) {
    char* text = cf_web_storage_get(name.c_str());
    if (!text) return std::nullopt;
    std::string out(text);
    // The JavaScript side allocated the buffer with malloc, so it is freed here once copied.
    std::free(text);
    return out;
}

IDocumentStorage::WriteResult WebLocalStorage::Write(const std::string& name, const std::string& text) {
    switch (cf_web_storage_set(name.c_str(), text.c_str())) {
    case 0:
        return WriteResult::Ok;
    case 1:
        return WriteResult::QuotaExceeded;
    default:
        return WriteResult::Failed;
    }
}

void WebLocalStorage::Remove(const std::string& name) {
    cf_web_storage_remove(name.c_str());
}

} // namespace engine
