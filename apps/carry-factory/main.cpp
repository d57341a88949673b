// carry-factory: the game in a desktop window. The options (Options.h), the run (RunLoop.h) and
// what a run reports (Report.h) each live in their own file.
#include "apps/carry-factory/Options.h"
#include "apps/carry-factory/RunLoop.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto options = carry::ReadOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    return carry::RunGame(*options);
}
