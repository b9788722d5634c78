# Copies the committed interface font(s) into the asset tree; none yet is not an error.
separate_arguments(font_list UNIX_COMMAND "${FONTS}")
foreach(font ${font_list})
  if(EXISTS "${font}")
    file(COPY "${font}" DESTINATION "${DEST}")
  endif()
endforeach()
