# Compresses a file with gzip, leaving out its name and time stamp (reproducible output).
# cmake -DGZIP=<gzip> -DSOURCE=<file> -DOUTPUT=<file.gz> -P Compress.cmake
execute_process(
    COMMAND ${GZIP} -9 -n -c ${SOURCE}
    OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${SOURCE} could not be compressed: ${GZIP} answered ${result}")
endif()
