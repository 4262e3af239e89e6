// Compiled with the include path the app library exports (and builds with): it sees its own
// headers and the platform's, none of a library above it.
#if !__has_include("app/PoemStore.h") || !__has_include("platform/AtomicFile.h")
#error "the app library's include path misses a folder it may use"
#endif
#if __has_include("library/ContentView.h")                                                                                       \
                  || __has_include("editor/PoemDetailView.h")                                                                    \
                                   || __has_include("widgets/RoundedPanel.h")                                                    \
                                                    || __has_include("import/CSVImporter.h")                                     \
                                                                     || __has_include("tests/support/TestFiles.h")
#error "the app library's include path shows a folder above it"
#endif
