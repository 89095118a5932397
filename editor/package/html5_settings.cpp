// Reading and checking the HTML5 page's deployment settings
// (zVantorileSystemFiles/html5.conf). The values end up inside the page's
// script, so each is checked against a narrow syntax and refused otherwise:
// a refused value never reaches the page, its key keeps the default.
#include "editor/package/html5_settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/pkg/pkg_io.h"
#include "platform/pal.h"

// Reads key=value lines over a set of defaults and keeps the result in gHtml5Settings, which the
// page writer uses. html5LoadSettings resets that struct, then html5ReadSettings takes the file
// line by line and applyLine checks each value before copying it. A refused line leaves its field
// untouched and adds its number and reason to a report, shown in a single alert. Reading does not
// stop at a bad line, and a repeated key ends with its last accepted value.
Html5Settings gHtml5Settings = {HTML5_DEFAULT_SCRIPT_URL, "", HTML5_DEFAULT_SPLASH_FOOTER};

namespace {

// Longest line read as one; anything longer is refused whole.
const int kLineMax = 1024;

void copyText(char* out, int size, const char* text)
{
    snprintf(out, (size_t)size, "%s", text);
}

// Cuts the end in place and returns a pointer into the same buffer, so the text must be writable
// and outlive the result.
char* trim(char* text)
{
    while (*text == ' ' || *text == '\t') text++;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
    return text;
}

// Counts the whole run of digits, so six digits against a maximum of 5 fail instead of matching
// the first five. *end is set even on failure.
bool digitsBetween(const char* text, int minimum, int maximum, const char** end)
{
    int n = 0;
    while (text[n] >= '0' && text[n] <= '9') n++;
    *end = text + n;
    return n >= minimum && n <= maximum;
}

void appendReport(char* report, int size, int lineNo, const char* why)
{
    if (!report || size <= 0) return;
    const size_t used = strlen(report);
    if (used + 1 >= (size_t)size) return;
    snprintf(report + used, (size_t)size - used, "%sline %d: %s", used ? "; " : "", lineNo, why);
}

// One line's key and value into *s; nullptr when used, else why not.
const char* applyLine(char* line, Html5Settings* s)
{
    // Splits at the first equals sign only, so an address may hold more of them in its query.
    char* eq = strchr(line, '=');
    if (!eq) return "not a key=value line";
    *eq = 0;
    const char* key = trim(line);
    const char* value = trim(eq + 1);
    if (strcmp(key, "analytics_script_url") == 0) {
        if (!html5ScriptUrlOkay(value)) return "analytics_script_url must be an https address of plain characters";
        copyText(s->scriptUrl, (int)sizeof s->scriptUrl, value);
        return nullptr;
    }
    if (strcmp(key, "analytics_property_id") == 0) {
        // An empty value is accepted here and switches analytics off.
        if (*value && !html5PropertyIdOkay(value))
            return "analytics_property_id must look like UA-12345678-1, or be empty";
        copyText(s->propertyId, (int)sizeof s->propertyId, value);
        return nullptr;
    }
    if (strcmp(key, "splash_footer") == 0) {
        if (!html5FooterOkay(value)) return "splash_footer must be printable text of at most 120 characters";
        copyText(s->splashFooter, (int)sizeof s->splashFooter, value);
        return nullptr;
    }
    return "unknown setting";
}

}  // namespace

void html5SettingsDefaults(Html5Settings* s)
{
    copyText(s->scriptUrl, (int)sizeof s->scriptUrl, HTML5_DEFAULT_SCRIPT_URL);
    s->propertyId[0] = 0;
    copyText(s->splashFooter, (int)sizeof s->splashFooter, HTML5_DEFAULT_SPLASH_FOOTER);
}

bool html5ScriptUrlOkay(const char* url)
{
    const size_t n = strlen(url);
    // Refusing lengths that would not fit with the terminator means copyText never cuts an
    // accepted address.
    if (n >= sizeof(Html5Settings::scriptUrl) || strncmp(url, "https://", 8) != 0) return false;
    // A host of letters, digits, dots and dashes, then an optional path.
    const char* p = url + 8;
    const char* host = p;
    while (isalnum((unsigned char)*p) || *p == '.' || *p == '-') p++;
    if (p == host || host[0] == '.' || host[0] == '-') return false;
    if (*p == ':') {
        const char* end;
        if (!digitsBetween(p + 1, 1, 5, &end)) return false;
        p = end;
    }
    // After the host and optional port only a path may follow; a query directly after the host is
    // refused.
    if (*p && *p != '/') return false;
    for (; *p; p++) {
        // Quotes, backslashes, angle brackets and spaces are not in the set, so none can reach the
        // script.
        if (!isalnum((unsigned char)*p) && !strchr("/-._~%?=&+", *p)) return false;
    }
    return true;
}

bool html5PropertyIdOkay(const char* id)
{
    if (strncmp(id, "UA-", 3) != 0) return false;
    const char* p;
    if (!digitsBetween(id + 3, 4, 10, &p) || *p != '-') return false;
    // The second number must end the string: UA-12345678-1 passes, UA-12345678-1x does not.
    return digitsBetween(p + 1, 1, 4, &p) && *p == 0;
}

bool html5FooterOkay(const char* text)
{
    size_t n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++, n++) {
        // Bytes from 128 up pass, so UTF-8 text is accepted, and the limit of 120 counts bytes.
        if (*p < 32 || *p == 127) return false;
    }
    return n <= 120;
}

int html5ReadSettings(const char* path, Html5Settings* s, char* report, int reportSize)
{
    if (report && reportSize > 0) report[0] = 0;
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    // Room for 1024 characters plus the newline and the terminator.
    char line[kLineMax + 2];
    int lineNo = 0, bad = 0;
    while (fgets(line, sizeof line, f)) {
        lineNo++;
        const size_t n = strlen(line);
        // No newline before the end of the file means the line was cut; a last line without a
        // newline is still used.
        if (n > 0 && line[n - 1] != '\n' && !feof(f)) {
            // Too long to be a setting: skip the rest of it.
            int c;
            // Otherwise the remainder would be parsed as further lines and shift the line numbers.
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
            appendReport(report, reportSize, lineNo, "line too long");
            bad++;
            continue;
        }
        char* text = trim(line);
        // A # counts only at the start of a line; after a value it belongs to the value.
        if (*text == 0 || *text == '#') continue;
        const char* why = applyLine(text, s);
        if (why) {
            appendReport(report, reportSize, lineNo, why);
            bad++;
        }
    }
    fclose(f);
    return bad;
}

void html5LoadSettings()
{
    // Resetting first lets a key removed from the file fall back to its default on the next load.
    html5SettingsDefaults(&gHtml5Settings);
    char path[PAL_PATH_MAX];
    if (pkgSystemFile(path, (int)sizeof path, HTML5_SETTINGS_FILE) != 0) return;
    char report[600];
    if (html5ReadSettings(path, &gHtml5Settings, report, (int)sizeof report) == 0) return;
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "zVantorileSystemFiles/%s, %s. The page uses the default for each of these.",
             HTML5_SETTINGS_FILE, report);
    pal_Alert(0, "HTML Settings", body);
}

bool html5AnalyticsOn()
{
    return gHtml5Settings.propertyId[0] != 0;
}
