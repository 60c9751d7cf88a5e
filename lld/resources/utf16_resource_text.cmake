# pw_write_utf16_resource(<text> <out>): writes the text as UTF-16LE with a
# byte-order mark (U+FEFF in UTF-8 ahead of the text, so that iconv writes it).
function(pw_write_utf16_resource text out)
  string(ASCII 239 187 191 bom)
  file(WRITE "${out}.utf8" "${bom}${text}")
  execute_process(
    COMMAND iconv -f UTF-8 -t UTF-16LE "${out}.utf8"
    OUTPUT_FILE "${out}.tmp"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${out}: iconv failed (${status})")
  endif()
  file(RENAME "${out}.tmp" "${out}")
endfunction()
