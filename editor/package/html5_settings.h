// Settings of the HTML5 player page that belong to the deployment rather
// than to a demo: where the page fetches the analytics library (always over
// TLS), the analytics property the page reports to, and the footer text the
// splash shows in front of the packaging date.
#pragma once

#define HTML5_ANALYTICS_SCRIPT_URL "https://www.google-analytics.com/analytics.js"
#define HTML5_ANALYTICS_PROPERTY_ID "UA-00000000-1"
#define HTML5_SPLASH_FOOTER "Made with Vantorile"
