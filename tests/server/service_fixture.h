// The service fixture of the tests: a fresh service per test.
#pragma once

#include <gtest/gtest.h>

#include "service_process.h"

namespace qlet::test {

class ServiceTest : public ::testing::Test {
 protected:
  ServiceProcess svc;
};

}  // namespace qlet::test
