// "qza sfx": a self-extractor, the chosen stub followed by a new archive at the stub's archiveStart.
// The project's stubs are found next to the qza binary first, then where "cmake --install" puts
// them (QZA_INSTALLED_STUB_RELATIVE, ../share/qza), then at the place the build put them; each
// recorded at configure time relative to the qza binary, with '/' separators.
#include <algorithm>
#include <string>
#include <vector>

#include "ArchiveBuild.h"
#include "ArchiveLocator.h"
#include "Commands.h"
#include "Paths.h"
#include "platform_fs.h"

#ifndef QZA_WINDOWS_STUB_RELATIVE
#define QZA_WINDOWS_STUB_RELATIVE ""
#endif
#ifndef QZA_LINUX_STUB_RELATIVE
#define QZA_LINUX_STUB_RELATIVE ""
#endif
#ifndef QZA_INSTALLED_STUB_RELATIVE
#define QZA_INSTALLED_STUB_RELATIVE ""
#endif

namespace {

std::vector<std::string> stubCandidates(const std::string& kind) {
    std::vector<std::string> candidates;
    std::string executable;
    if (!platform::executablePath(&executable)) return candidates;
    const std::string folder = folderOfPath(executable);
    const bool windows = kind == "windows";
    const std::string name = windows ? "qza-sfx.exe" : "qza-sfx";
    candidates.push_back(folder + "\\" + name);
    const std::string installed = QZA_INSTALLED_STUB_RELATIVE;
    std::vector<std::string> relatives;
    if (!installed.empty()) relatives.push_back(installed + "/" + name);
    relatives.push_back(windows ? QZA_WINDOWS_STUB_RELATIVE : QZA_LINUX_STUB_RELATIVE);
    for (std::string relative : relatives) {
        if (relative.empty()) continue;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        candidates.push_back(folder + "\\" + relative);
    }
    return candidates;
}

}  // namespace

int runSfx(const CommandLine& commandLine) {
    // Refused before anything is read or written: every user of such a self-extractor would get
    // nothing but a failure.
    if (commandLine.encryptData) {
        return reportFailure("--encrypt-data cannot be used with sfx: the self-extractor has no password to "
                             "restore enciphered files; no file was written (--encrypt-header is fine, or "
                             "use 'qza create --encrypt-data' and 'qza extract')");
    }
    std::string stubPath;
    if (commandLine.stub == "windows" || commandLine.stub == "linux") {
        for (const std::string& candidate : stubCandidates(commandLine.stub)) {
            if (platform::pathExists(candidate)) {
                stubPath = candidate;
                break;
            }
        }
        if (stubPath.empty()) {
            return reportFailure("the " + commandLine.stub +
                                 " stub was not found next to qza, in ../share/qza, nor where the build puts it; "
                                 "build it, or give --stub FILE");
        }
    } else if (!platform::systemPathFromNative(commandLine.stub, &stubPath)) {
        return reportFailure("cannot open the stub " + quoted(commandLine.stub));
    }
    StubImage stub;
    std::string error;
    if (!loadStub(stubPath, &stub.bytes, &stub.archiveStart, &error)) return reportFailure(error);
    std::string iconPath;
    if (!commandLine.sfx.icon.empty() && !platform::systemPathFromNative(commandLine.sfx.icon, &iconPath)) {
        return reportFailure("cannot open the icon '" + commandLine.sfx.icon + "'");
    }
    if (!customizeStub(commandLine.sfx, iconPath, &stub, &error)) {
        return reportFailure(error + "; no self-extractor was written");
    }
    return buildArchive(commandLine, &stub);
}
