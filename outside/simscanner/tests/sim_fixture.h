// A simulated scanner served in this process and one client connected to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "simscanner/sim_server.h"
#include "wire_client.h"

namespace pw::simscanner::testing {

inline SheetSpec SheetOfLength(std::uint32_t length) {
  SheetSpec sheet;
  sheet.length = length;
  return sheet;
}

inline CommandFault SenseFault(std::optional<std::uint8_t> opcode, std::uint8_t key, std::uint16_t asc) {
  CommandFault fault;
  fault.kind = CommandFault::Kind::Sense;
  fault.opcode = opcode;
  fault.sense_key = key;
  fault.asc = asc;
  return fault;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<SimServer>(Options());
    auto client = WireClient::Connect(server_->options().serial);
    ASSERT_TRUE(client.has_value());
    client_.emplace(std::move(*client));
  }

  virtual DeviceOptions Options() const { return DeviceOptions{}; }

  WireClient& client() { return *client_; }
  SimServer& server() { return *server_; }

  // Runs a command that must succeed and returns its data.
  std::vector<std::uint8_t> Ok(const std::array<std::uint8_t, 10>& cdb, std::uint32_t read_length = 0,
                               const std::vector<std::uint8_t>& out = {}) {
    const CommandResult r = client().Command(cdb, read_length, out);
    EXPECT_TRUE(r.transport_ok);
    EXPECT_EQ(r.status, 0) << "opcode " << int(cdb[0]) << " type " << int(cdb[2]) << " asc " << std::hex
                           << Asc(client().Sense());
    return r.data;
  }

  // Runs a command that must end in CHECK CONDITION and returns its sense data.
  std::vector<std::uint8_t> Fails(const std::array<std::uint8_t, 10>& cdb, std::uint32_t read_length = 0,
                                  const std::vector<std::uint8_t>& out = {}) {
    const CommandResult r = client().Command(cdb, read_length, out);
    EXPECT_TRUE(r.transport_ok);
    EXPECT_EQ(r.status, 2);
    return client().Sense();
  }

  void SetWindow(const WindowSpec& spec) {
    const auto data = WindowData(spec);
    Ok(SetWindowBlock(static_cast<std::uint32_t>(data.size())), 0, data);
  }

  // Lamp on and warmed up, as the host does before its first scan.
  void WarmUp() {
    Ok(SendBlock(0xA0, 0, 1), 0, {1});
    for (int i = 0; i < 10; ++i) {
      if (Ok(ReadBlock(0xA0, 0x0A0D, 1), 1) == std::vector<std::uint8_t>{1}) return;
    }
    FAIL() << "the lamp never got ready";
  }

  // The device's NVRAM and socket live under the case's own root: each case
  // meets a device fresh from the factory, whatever ran before it in this process.
  std::unique_ptr<SimServer> server_;
  std::optional<WireClient> client_;
};

}  // namespace pw::simscanner::testing
