# Each target publishes only the headers of its own folder. A folder's headers are linked, one
# by one, into an include root of the target's own in the build tree, so that
# `#include "shell/dialog.h"` resolves only for targets that link `shell`, and a sub-folder
# (such as shell/qt) is never reachable through its parent's root.
#
# parley_include_root(TARGET SCOPE FOLDER): FOLDER relative to the source root; SCOPE as for
# target_include_directories (PUBLIC for libraries, PRIVATE for a test's own headers).
function(parley_include_root target scope folder)
    set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
    set(published ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    # Anew on every configure, so that a removed header does not linger.
    file(REMOVE_RECURSE ${published})
    file(MAKE_DIRECTORY ${published})
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${header} ${published}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
