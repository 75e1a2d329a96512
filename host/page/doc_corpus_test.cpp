// Round trips over the HTML documentation installed on this machine.
#include <gtest/gtest.h>
