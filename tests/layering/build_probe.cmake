# Builds the layering probe TARGET in BUILD_DIR. EXPECT=seen: the build must succeed.
# EXPECT=refused: it must fail, and fail because HEADER is not on the probe's include path
# (any other failure would prove nothing about the layering).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "seen")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TARGET}: including ${HEADER} should build, but:\n${output}")
    endif()
elseif(EXPECT STREQUAL "refused")
    if(result EQUAL 0)
        message(FATAL_ERROR "${TARGET}: ${HEADER} is reachable, against the layering")
    endif()
    string(FIND "${output}" "${HEADER}: No such file or directory" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${TARGET}: failed, but not for want of ${HEADER}:\n${output}")
    endif()
else()
    message(FATAL_ERROR "EXPECT must be seen or refused, not '${EXPECT}'")
endif()
message(STATUS "${TARGET}: ${HEADER} ${EXPECT} as the layering says")
