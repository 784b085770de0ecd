# The BIOS fonts are taken from the system's console fonts at build time.
set(MORVO_CONSOLEFONTS /usr/share/consolefonts CACHE PATH "Directory of the console-data PSF fonts")
set(_fonts iso01a-8x8 cp865-8x8 iso01a-8x16 default8x16)
set(_raw)
foreach(font ${_fonts})
  set(out ${CMAKE_BINARY_DIR}/fonts/${font}.psf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND gzip -dc ${MORVO_CONSOLEFONTS}/${font}.psf.gz > ${out}
    DEPENDS ${MORVO_CONSOLEFONTS}/${font}.psf.gz
    VERBATIM)
  list(APPEND _raw ${out})
endforeach()
set(MORVO_FONT_SOURCE ${CMAKE_BINARY_DIR}/fonts/bios_font_data.cpp)
add_custom_command(OUTPUT ${MORVO_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUT=${MORVO_FONT_SOURCE} -DDIR=${CMAKE_BINARY_DIR}/fonts
          -P ${CMAKE_SOURCE_DIR}/cmake/GenerateFontSource.cmake
  DEPENDS ${_raw} ${CMAKE_SOURCE_DIR}/cmake/GenerateFontSource.cmake
  VERBATIM)
