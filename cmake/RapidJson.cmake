# RapidJSON: a header-only JSON parser, so that no program pays a shared library's loading for
# it (tlktool is started once per file by git and by scripts). Its CMake file names only the
# include folder; this makes it a target.
find_path(PARLEY_RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
if(NOT TARGET parley_rapidjson)
    add_library(parley_rapidjson INTERFACE)
    target_include_directories(parley_rapidjson SYSTEM INTERFACE ${PARLEY_RAPIDJSON_INCLUDE_DIR})
    # Strings may hold zero bytes; the size is always known.
    target_compile_definitions(parley_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
endif()
