// The panel tests' fixture: offscreen Qt, a device key, the fake HAL, recorded message boxes and admin policy.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_hal.h"
#include "message_boxes.h"

namespace pw::configpanel::testing {

struct ShownBox {
  std::string kind;  // "critical", "warning", "information", "question"
  QString title;
  QString text;
};

class RecordedBoxes final : public MessageBoxes {
 public:
  void Critical(QWidget*, const QString& title, const QString& text) override { shown.push_back({"critical", title, text}); }
  void Warning(QWidget*, const QString& title, const QString& text) override { shown.push_back({"warning", title, text}); }
  void Information(QWidget*, const QString& title, const QString& text) override {
    shown.push_back({"information", title, text});
  }
  bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
    shown.push_back({"question", title, text});
    return answerYes;
  }
  std::vector<ShownBox> shown;
  bool answerYes = true;
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The device key's values (HAL_CLSID is the service class identifier).
  void WriteDeviceKey(const std::u16string& model = u"PW5150", const std::u16string& combineWith = u"");
  std::filesystem::path IniFile() const;
  std::filesystem::path PresetsFolder() const;
  void SetAdmin(bool elevated, bool groupMember);
  // The texts of the boxes shown so far.
  std::vector<QString> BoxTexts() const;

  std::filesystem::path root_;
  RecordedBoxes* boxes_ = nullptr;
  FakeHalRegistration registration_;
};

// A Qt application for tests that build widgets themselves.
void EnsureApplication();

}  // namespace pw::configpanel::testing
