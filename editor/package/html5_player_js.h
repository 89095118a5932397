// The fixed player script of the HTML5 page as text pieces (see
// html5_player_js.cpp); html5_script.cpp writes them into the page.
#pragma once

extern const char* const kHtml5UserFunctions;
extern const char* const kHtml5LoadFrameTail;
extern const char* const kHtml5AnalyticsLoader;
extern const char* const kHtml5SplashBody;
extern const char* const kHtml5FixedFunctions;
extern const char* const kHtml5PageGlobals;
