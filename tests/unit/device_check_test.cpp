#include <gtest/gtest.h>
#include <string>

#include "common/product_keys.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::RunFixture;

// A registered device of generation 3 (or the fallback scan).
void Device(RunFixture& f, const std::string& name, const char* mdl, const char* port)
{
    const std::string key = std::string(vt::kDevicesKey) + "\\" + name;
    f.Reg(key, "Dummy", "");
    if (mdl != nullptr)
        f.Reg(key, "MDL", mdl);
    if (port != nullptr)
        f.Reg(key, "Port", port);
}

bool Check(RunFixture& f, int generation, const std::string& lines)
{
    f.Control("[1]\r\nMethod=path\r\n" + lines);
    return f.CheckDevice(generation).passes;
}

TEST(DeviceCheckTest, NoRestrictionPassesWithoutAnyDevice)
{
    RunFixture f;
    EXPECT_TRUE(Check(f, 2, ""));
    EXPECT_TRUE(Check(f, 3, "Port=\r\nMDL=\r\nModel=\r\n"));
}

TEST(DeviceCheckTest, LegacyModelByPrefix)
{
    struct Case { const char* lines; bool passes; };
    const Case cases[] = {
        {"Model=AB7\r\n", true},
        {"Model=ab7\r\n", true},
        {"Model=AB8\r\n", false},  // the legacy model decides; no device scan
        {"Model=AB8, AB73\r\n", true},
        {"MDL=XY\r\n", true},      // MDL style reads the ModelName key
        {"MDL=AB7\r\nModel=AB7\r\n", false},  // MDL wins over Model
    };
    for (const Case& c : cases) {
        RunFixture f;
        f.Reg(vt::kGen2ModelKey, "", "AB730");
        f.Reg(vt::kGen2ModelNameKey, "", "XY-100");
        Device(f, "AB8 printer", "AB8", "LPT1");  // would satisfy AB8 if scanned
        EXPECT_EQ(c.passes, Check(f, 2, c.lines)) << c.lines;
    }
}

TEST(DeviceCheckTest, LegacyPortTypeWithTheOneWayAlias)
{
    struct Case { const char* portType; const char* list; bool passes; };
    const Case cases[] = {
        {nullptr, "LPT", true},          // no port-type key reads as LPT
        {nullptr, "lpt", true},
        {"PARALLEL", "lpt", true},
        {"LPT", "PARALLEL", false},      // the alias works one way only
        {"USB", "usb", true},
        {"USB", "US", false},            // the port type is compared whole
    };
    for (const Case& c : cases) {
        RunFixture f;
        f.Reg(vt::kGen1ModelKey, "", "AB730");
        if (c.portType != nullptr)
            f.Reg(vt::kGen1PortTypeKey, "", c.portType);
        EXPECT_EQ(c.passes, Check(f, 1, std::string("Model=AB\r\nPort=") + c.list + "\r\n"))
            << (c.portType ? c.portType : "(none)") << " / " << c.list;
    }
}

TEST(DeviceCheckTest, WithoutALegacyModelTheRegisteredDevicesDecide)
{
    RunFixture f;
    // No port-type key and no legacy model: the port list USB is not met by the
    // legacy port type (LPT), so only a registered device can meet it.
    EXPECT_FALSE(Check(f, 2, "Port=USB\r\n"));
    Device(f, "Dev1", "ABC", "USB001");
    EXPECT_TRUE(Check(f, 2, "Port=USB\r\n"));
    EXPECT_TRUE(Check(f, 1, "Model=Dev\r\nPort=USB\r\n"));  // generation 1 without model key
}

TEST(DeviceCheckTest, RegisteredDevices)
{
    struct Case { const char* lines; bool passes; };
    const Case cases[] = {
        {"MDL=ABC\r\n", true},        // whole MDL, any case
        {"MDL=AB\r\n", false},
        {"MDL=ABCD\r\n", false},
        {"Model=Dev\r\n", true},      // Model style: the beginning of the key name
        {"Model=abc\r\n", false},
        {"Port=USB\r\n", true},       // the beginning of the Port value
        {"Port=LPT\r\n", true},
        {"Port=PARALLEL\r\n", false},
        {"Port=LPT2\r\n", false},
        {"MDL=ABC\r\nPort=LPT\r\n", true},   // model by one device, port by the other
        {"MDL=XYZ\r\nPort=USB\r\n", true},
        {"MDL=XYZ\r\nPort=LPT1\r\n", false}, // both, but not met by any device
        {"Port=,x\r\n", true},        // an empty item matches any port
    };
    for (const Case& c : cases) {
        RunFixture f;
        Device(f, "Dev1", "abc", "USB001");
        Device(f, "Dev2", "XYZ", "LPT");
        // Devices the scan leaves out or reads as empty.
        Device(f, std::string(40, 'L'), "ABCD", "LPT2");  // name too long for its buffer
        EXPECT_EQ(c.passes, Check(f, 3, c.lines)) << c.lines;
    }
}

TEST(DeviceCheckTest, AMissingValueIsEmptyNotThePreviousDevices)
{
    struct Case { const char* lines; bool passes; };
    const Case cases[] = {
        {"MDL=ABC\r\n", false},   // only the first device has an MDL; the second does not
        {"Port=USB\r\n", false},  // the second device's Port does not fit its buffer
    };
    for (const Case& c : cases) {
        RunFixture f;
        Device(f, "A", nullptr, nullptr);
        Device(f, "B", nullptr, ("USB" + std::string(40, '0')).c_str());
        EXPECT_EQ(c.passes, Check(f, 3, c.lines)) << c.lines;
    }
}

TEST(DeviceCheckTest, MultibyteCaseRules)
{
    RunFixture f;
    f.context.rules = vt::CCharRules(932);
    // Two different double-byte models whose trail bytes differ only in ASCII case.
    Device(f, "Dev1", "\x82\x61", "USB");
    EXPECT_TRUE(Check(f, 3, "MDL=\x82\x61\r\n"));
    EXPECT_FALSE(Check(f, 3, "MDL=\x82\x41\r\n"));
}

} // namespace
