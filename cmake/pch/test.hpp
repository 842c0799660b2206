// A test program's headers: GoogleTest and GoogleMock besides its side's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
