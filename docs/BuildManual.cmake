# Turns the manual from Markdown into one HTML page.
# cmake -DCONVERTER=<markdown_py> -DSOURCE=<manual.md> -DPAGE=<manual-page.html> -DOUTPUT=<manual.html> -P BuildManual.cmake
execute_process(
    COMMAND ${CONVERTER} -o html -x extra -x toc -x sane_lists ${SOURCE}
    OUTPUT_VARIABLE body
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The manual could not be converted: ${CONVERTER} answered ${result}")
endif()
file(READ ${PAGE} page)
string(REPLACE "@MANUAL_BODY@" "${body}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
