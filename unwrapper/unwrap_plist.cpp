// The property list of the presenter bundle the unwrapper builds: plain XML
// with LF line ends, each key and value on a line of its own.
#include <cstdio>

#include "unwrapper/unwrapper.h"

#ifndef VT_BUNDLE_IDENTIFIER
#define VT_BUNDLE_IDENTIFIER "com.vantorile.presenter"
#endif

namespace {

struct PlistEntry {
    const char* key;
    const char* element;    // "string", "integer", or "true" (an empty element)
    const char* value;
};

// "\?" keeps a run of question marks from reading as a trigraph anywhere.
const PlistEntry kEntries[] = {
    {"CFBundleDevelopmentRegion", "string", "English"},
    {"CFBundleExecutable", "string", "KRY"},
    {"CFBundleIconFile", "string", "Vantorile_icon.icns"},
    {"CFBundleIdentifier", "string", VT_BUNDLE_IDENTIFIER},
    {"CFBundleInfoDictionaryVersion", "string", "6.0"},
    {"CFBundleName", "string", "Finder    File    Edit"},
    {"CFBundlePackageType", "string", "APPL"},
    {"CFBundleSignature", "string", "\?\?\?\?"},
    {"CFBundleVersion", "string", "1.0"},
    {"LSUIPresentationMode", "integer", "4"},
    {"CSResourcesFileMapped", "true", ""},
};

}  // namespace

int writeBundleInfoPlist(const char* path)
{
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return -1;
    fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n"
          "<dict>\n",
          f);
    for (const PlistEntry& e : kEntries) {
        fprintf(f, " <key>%s</key>\n", e.key);
        if (e.value[0] == 0)
            fprintf(f, " <%s/>\n", e.element);
        else
            fprintf(f, " <%s>%s</%s>\n", e.element, e.value, e.element);
    }
    fputs("</dict>\n</plist>\n", f);
    bool ok = !ferror(f);
    if (fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}
