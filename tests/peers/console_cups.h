// The scheduler every console of a test program meets: a console starts by
// installing its printer when CUPS has none of its name, so the tests that
// are not about printers give it a private scheduler where the printer is
// present already. Tests about the installation start schedulers of their own.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "peers/private_cupsd.h"

namespace zorv::test {

class ConsoleCupsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    cupsd_ = std::make_unique<PrivateCupsd>();
    if (cupsd_->failure().empty()) cupsd_->AddCaptureQueue("ScrivaneZORV");
  }
  void TearDown() override { cupsd_.reset(); }

 private:
  std::unique_ptr<PrivateCupsd> cupsd_;
};

}  // namespace zorv::test
