# Makes the console program's help text (a C++ header for usageText()) and its manual page (roff)
# from the one source console/manual.txt, whose format that file describes. A CMake script, so
# every build, the MinGW one included, can run it with nothing more than CMake.
#
# cmake -DSOURCE=console/manual.txt -DPROGRAM=zelvo-nat -DVERSION=0.1.0
#       -DHEADER=usage_text.h -DMAN=zelvo-nat.1 -P cmake/manual.cmake
# PROGRAM names the program in the help text; the manual page is for Unix and always names
# zelvo-nat. MAN may be left out (the Windows build ships no manual page).
# Each language has a source of its own (console/manual.zh.txt for Chinese); SYMBOL names the help
# text's constant in the header (kUsageText when left out, the one header that also holds
# kProgramName), so the headers of several languages can be included together.
cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE PROGRAM VERSION HEADER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "manual.cmake: ${variable} is not set")
  endif()
endforeach()
set(man_program zelvo-nat)
if(NOT DEFINED SYMBOL)
  set(SYMBOL kUsageText)
endif()

# CMake lists split at semicolons and do not split inside square brackets, and the text has both:
# they are kept as control characters until the text is written.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 bold)
string(ASCII 5 italic)
string(ASCII 6 roman)

file(READ "${SOURCE}" text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(restore variable)
  set(value "${${variable}}")
  string(REPLACE "${semicolon}" ";" value "${value}")
  string(REPLACE "${open_bracket}" "[" value "${value}")
  string(REPLACE "${close_bracket}" "]" value "${value}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# Roff for a piece of text whose font changes are marked with the control characters above.
function(roff_escape variable)
  set(value "${${variable}}")
  string(REPLACE "\\" "\\e" value "${value}")
  string(REPLACE "-" "\\-" value "${value}")
  string(REPLACE "${bold}" "\\fB" value "${value}")
  string(REPLACE "${italic}" "\\fI" value "${value}")
  string(REPLACE "${roman}" "\\fR" value "${value}")
  # A line starting with a dot or an apostrophe would be read as a request.
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" value "${value}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# Options in running text in bold.
function(roff_text variable)
  set(value " ${${variable}}")
  string(REGEX REPLACE "([ (])(--?[a-z][a-z-]*)" "\\1${bold}\\2${roman}" value "${value}")
  string(SUBSTRING "${value}" 1 -1 value)
  roff_escape(value)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# A list item's term: a command line in bold, a path in italics, otherwise options in bold and
# their arguments (words in capitals) in italics.
function(roff_term variable)
  set(value "${${variable}}")
  if(value MATCHES "^\\$ (.*)")
    set(value "${bold}${CMAKE_MATCH_1}${roman}")
  elseif(value MATCHES "^/")
    set(value "${italic}${value}${roman}")
  elseif(value MATCHES "^[a-z]+$")
    set(value "${bold}${value}${roman}")
  else()
    set(value " ${value}")
    string(REGEX REPLACE " (--?[a-z-]*=?)" " ${bold}\\1${roman}" value "${value}")
    string(REGEX REPLACE "([A-Z][A-Z:]*[A-Z])" "${italic}\\1${roman}" value "${value}")
    string(SUBSTRING "${value}" 1 -1 value)
  endif()
  roff_escape(value)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

set(help "")
set(in_help TRUE)
set(summary "")
set(roff "")
# What the last line was: "section" (a heading), "text" (in a paragraph), "item" or "blank".
set(last section)
foreach(line IN LISTS lines)
  string(REPLACE "@PROGRAM@" "${PROGRAM}" help_line "${line}")
  string(REPLACE "@PROGRAM@" "${man_program}" line "${line}")
  if(line MATCHES "^%")
    if(line MATCHES "^%name (.*)")
      set(summary "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "%man-only")
      set(in_help FALSE)
    endif()
    continue()
  endif()
  if(in_help)
    string(APPEND help "${help_line}\n")
  endif()

  if(line MATCHES "^Usage: ([^ ]+) ?(.*)")
    set(name "${CMAKE_MATCH_1}")
    set(arguments "${CMAKE_MATCH_2}")
    roff_escape(name)
    roff_term(arguments)
    set(escaped_summary "${summary}")
    roff_escape(escaped_summary)
    string(APPEND roff ".SH NAME\n${name} \\- ${escaped_summary}\n"
           ".SH SYNOPSIS\n.B ${name}\n${arguments}\n.SH DESCRIPTION\n")
    set(last section)
  elseif(line STREQUAL "")
    if(NOT last STREQUAL "section")
      set(last blank)
    endif()
  elseif(line MATCHES "^([A-Z][A-Za-z ]*):$")
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    string(APPEND roff ".SH ${heading}\n")
    set(last section)
  elseif(line MATCHES "^  ([^ ].*)$")
    set(item "${CMAKE_MATCH_1}")
    set(body "")
    if(item MATCHES "^(.*[^ ])   *([^ ].*)$")
      set(item "${CMAKE_MATCH_1}")
      set(body "${CMAKE_MATCH_2}")
    endif()
    # A number and its text one space apart would become one term, the text set as the tag.
    if(item MATCHES "^[0-9]+ ")
      message(FATAL_ERROR "manual.cmake: two spaces must follow the term '${item}'")
    endif()
    roff_term(item)
    string(APPEND roff ".TP\n${item}\n")
    if(NOT body STREQUAL "")
      roff_text(body)
      string(APPEND roff "${body}\n")
    endif()
    set(last item)
  elseif(line MATCHES "^   +([^ ].*)$")
    if(NOT last STREQUAL "item")
      message(FATAL_ERROR "manual.cmake: an indented line outside a list item: '${line}'")
    endif()
    set(body "${CMAKE_MATCH_1}")
    roff_text(body)
    string(APPEND roff "${body}\n")
  else()
    if(NOT last STREQUAL "section" AND NOT last STREQUAL "text")
      string(APPEND roff ".PP\n")
    endif()
    roff_text(line)
    string(APPEND roff "${line}\n")
    set(last text)
  endif()
endforeach()

if(summary STREQUAL "" OR NOT help MATCHES "^Usage: " AND DEFINED MAN)
  message(FATAL_ERROR "manual.cmake: ${SOURCE} needs a %name line and must start with 'Usage: '")
endif()

string(REGEX REPLACE "\n+$" "" help "${help}")
restore(help)
if(help MATCHES "\\)zelvo_usage\"")
  message(FATAL_ERROR "manual.cmake: the help text holds the raw string's delimiter")
endif()
get_filename_component(source_name "${SOURCE}" NAME)
set(program_constant "")
if(SYMBOL STREQUAL "kUsageText")
  set(program_constant "inline constexpr char kProgramName[] = \"${PROGRAM}\";\n\n")
endif()
file(WRITE "${HEADER}"
     "// Made by cmake/manual.cmake from console/${source_name}: edit that file instead.\n"
     "#pragma once\n\nnamespace zelvo {\n\n${program_constant}"
     "inline constexpr char ${SYMBOL}[] = R\"zelvo_usage(${help})zelvo_usage\";\n\n"
     "}  // namespace zelvo\n")

if(DEFINED MAN)
  string(TOUPPER "${man_program}" title)
  restore(roff)
  file(WRITE "${MAN}"
       ".\\\" Made by cmake/manual.cmake from console/manual.txt: edit that file instead.\n"
       ".TH ${title} 1 \"\" \"${man_program} ${VERSION}\" \"User Commands\"\n${roff}")
endif()
