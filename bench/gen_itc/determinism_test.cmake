# exameval-gen-itc: one seed gives the same bytes; --lf and --solution change nothing else;
# another seed gives another instance; bad arguments end with status 2, unwritable output with 4.
# Run as: cmake -DGEN=... -DDIR=... -P determinism_test.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})

function(gen expected_status)
  execute_process(COMMAND ${GEN} ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "exameval-gen-itc ${ARGN}: status ${status}, expected ${expected_status}: ${err}")
  endif()
  if(NOT expected_status STREQUAL "0" AND NOT err MATCHES "^exameval-gen-itc: ")
    message(FATAL_ERROR "exameval-gen-itc ${ARGN}: no message on standard error")
  endif()
endfunction()

# Byte for byte: file(READ) as text would drop the CRs.
function(same a b)
  file(SHA256 ${a} x)
  file(SHA256 ${b} y)
  if(NOT x STREQUAL y)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

gen(0 --preset itc-small --seed 7 ${DIR}/a.exam --solution ${DIR}/a.sol)
gen(0 --seed 7 --preset itc-small ${DIR}/b.exam --solution ${DIR}/b.sol)
same(${DIR}/a.exam ${DIR}/b.exam)
same(${DIR}/a.sol ${DIR}/b.sol)

gen(0 --preset itc-small --seed 7 --lf ${DIR}/c.exam)
file(READ ${DIR}/a.exam crlf HEX)
file(READ ${DIR}/c.exam lf HEX)
string(REPLACE "0d0a" "0a" stripped "${crlf}")
# "[Exams:100]" CR LF; the files are ASCII, so "0d" only ever stands for a CR.
if(NOT crlf MATCHES "^5b4578616d733a3130305d0d0a" OR lf MATCHES "0d" OR NOT stripped STREQUAL lf)
  message(FATAL_ERROR "--lf changes more than the line ends, or the CR LF file is not CR LF")
endif()
file(STRINGS ${DIR}/a.sol lines)
list(LENGTH lines count)
if(NOT count EQUAL 100)
  message(FATAL_ERROR "a.sol has ${count} lines for 100 exams")
endif()

gen(0 --preset itc-small --seed 8 ${DIR}/d.exam)
file(READ ${DIR}/d.exam other HEX)
if(other STREQUAL crlf)
  message(FATAL_ERROR "seeds 7 and 8 give the same instance")
endif()

gen(2 ${DIR}/e.exam)
gen(2 --preset no-such ${DIR}/e.exam)
gen(2 --preset itc-small --seed 1x ${DIR}/e.exam)
gen(2 --exams 0 --students 1 --periods 1 --rooms 1 ${DIR}/e.exam)
gen(2 --preset itc-small ${DIR}/e.exam ${DIR}/f.exam)
gen(4 --preset itc-small ${DIR}/missing/e.exam)
gen(4 --preset itc-small ${DIR}/e.exam --solution ${DIR}/missing/e.sol)
