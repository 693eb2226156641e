# Font tables generated at build time from Debian's console-data fonts, so the
# program reads no font file at run time.
set(SONOVIA_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "console-data font directory")

add_executable(psf2cpp ${CMAKE_SOURCE_DIR}/tools/fontgen/psf2cpp.cpp)

function(sonovia_psf_table font name height out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -dc \"$0\" > \"$1\"" ${SONOVIA_CONSOLE_FONTS}/${font}.psf.gz ${out}.psf
    COMMAND psf2cpp ${out}.psf ${name} ${height} ${out}
    DEPENDS psf2cpp ${SONOVIA_CONSOLE_FONTS}/${font}.psf.gz
    VERBATIM)
endfunction()

set(gen ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${gen})
sonovia_psf_table(default8x16 kGlyphs8x16 16 ${gen}/font8x16.cpp)
sonovia_psf_table(cp850-8x8 kGlyphs8x8 8 ${gen}/font8x8.cpp)

add_library(sonovia_fonts STATIC ${gen}/font8x16.cpp ${gen}/font8x8.cpp)
