// Settings of the HTML5 player page that belong to the deployment rather
// than to a demo: where the page fetches the analytics library (always over
// TLS), the analytics property the page reports to, and the footer text the
// splash shows in front of the packaging date. They live in a plain text
// file in the system-files folder, "key=value" lines with "#" comments, so
// that an author can change them without building anew.
//
// Without a property identifier the page carries no analytics at all: a
// viewer's browser then makes no request outside the page.
#pragma once

#define HTML5_SETTINGS_FILE "html5.conf"
#define HTML5_DEFAULT_SCRIPT_URL "https://www.google-analytics.com/analytics.js"
#define HTML5_DEFAULT_SPLASH_FOOTER "Made with Vantorile"

struct Html5Settings {
    char scriptUrl[400];    // https, plain characters only
    char propertyId[32];    // "" = no analytics
    char splashFooter[200];
};

// What the page writer uses; the defaults until html5LoadSettings runs.
extern Html5Settings gHtml5Settings;

void html5SettingsDefaults(Html5Settings* s);

// Reads a settings file over the defaults in *s. A line that is not a
// comment, blank or a known key with an acceptable value leaves that key at
// its default and is described in report ("" when every line was used;
// report is cut to reportSize). Returns the number of such lines; a missing
// file is no error and returns 0.
int html5ReadSettings(const char* path, Html5Settings* s, char* report, int reportSize);

// The checks a value passes before it goes into the page's script.
bool html5ScriptUrlOkay(const char* url);
bool html5PropertyIdOkay(const char* id);
bool html5FooterOkay(const char* text);

// Fills gHtml5Settings from zVantorileSystemFiles/html5.conf of the working
// folder; unusable lines are named in one alert (mode 0), header
// "HTML Settings".
void html5LoadSettings();

// True when the page reports to an analytics property.
bool html5AnalyticsOn();
