// Page model costs on a 1 MB page: load, htmlText, findText, paste with inserted tags against a parse.
#include <benchmark/benchmark.h>
