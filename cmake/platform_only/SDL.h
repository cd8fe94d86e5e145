// Stand-in for the SDL header outside platform/ (see the top CMakeLists.txt).
#error "SDL is wrapped by platform/frontend (window, headless runner) and platform/audio (the sound device): include its header instead of <SDL.h>"
