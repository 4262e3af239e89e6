# The layers of the source tree, in link order: each folder may include its own headers and
# those of the folders listed below it (below_<folder>), nothing else.
#   platform <- app <- widgets <- backup_export <- editor <- {import_review, reports, settings}
#   <- library <- main (the executable)
#   app <- import <- editor (import reads files without a window, so it sees no widgets)
#   import <- extract_worker (the extraction worker's executable)
# Read by the layering check (cmake/CheckLayering.cmake) and by the build, which gives each
# library an include path holding only these folders (cmake/QuillTargets.cmake).
set(layers platform app widgets import backup_export editor import_review reports settings library main
    extract_worker)
set(below_platform "")
set(below_app platform)
set(below_widgets app ${below_app})
set(below_import app ${below_app})
set(below_backup_export widgets ${below_widgets})
set(below_editor import backup_export widgets ${below_widgets})
set(below_import_review editor ${below_editor})
set(below_reports editor ${below_editor})
set(below_settings editor ${below_editor})
set(below_library import_review reports settings ${below_import_review})
set(below_main library ${below_library})
set(below_extract_worker import ${below_import})
# Folders whose sources may include every layer and are included by none (they are not scanned).
set(unlayered tests bench)

