// Starting and running on a full disk: reads go on, writes answer 503 until
// space returns. The disk is a small tmpfs mounted over the data directory,
// so this needs the right to mount (root here); elsewhere it is skipped.
#include <sys/mount.h>

#include <fstream>

#include "service_fixture.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;

// Moves the stopped service's data onto a 1 MiB tmpfs and fills what is left.
class FullDisk {
 public:
  explicit FullDisk(ServiceProcess& svc) : svc_(svc), data_(svc.dir() / "data") {
    const fs::path saved = svc.dir() / "data.saved";
    fs::rename(data_, saved);
    fs::create_directory(data_);
    if (mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
      fs::remove(data_);
      fs::rename(saved, data_);
      return;
    }
    mounted_ = true;
    fs::copy(saved, data_, fs::copy_options::recursive);
    std::ofstream filler(filler_path(), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  ~FullDisk() {
    if (!mounted_) return;
    svc_.stop();
    umount2(data_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void free_space() { fs::remove(filler_path()); }

 private:
  fs::path filler_path() const { return data_ / "filler"; }
  ServiceProcess& svc_;
  fs::path data_;
  bool mounted_ = false;
};

TEST(DiskFull, TheServiceStartsServesReadsAndRefusesWritesUntilSpaceReturns) {
  // With PostgreSQL the captures are written to the database server, not
  // into the data directory that this test fills.
  if (TestDatabase::postgres()) GTEST_SKIP() << "the database is not in the data directory";
  ServiceProcess svc;
  const std::string token = svc.sign_in("full@example.com");
  ASSERT_EQ(svc.capture(token, "写满之前", "c-before").status, 201);
  svc.stop();
  FullDisk disk(svc);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";

  svc.start();
  EXPECT_NE(svc.log().find("is full: serving reads"), std::string::npos) << svc.log();
  auto list = svc.get("/api/fragments", token);
  ASSERT_EQ(list.status, 200) << list.raw;
  EXPECT_EQ(list.body.size(), 1u);
  EXPECT_EQ(svc.get("/api/me", token).status, 200);
  // Write until the last free pages are gone: then every write is a 503.
  int status = 201;
  for (int i = 0; i < 200 && status == 201; ++i)
    status = svc.capture(token, std::string(8000, 'x') + std::to_string(i), "c-full-" + std::to_string(i)).status;
  EXPECT_EQ(status, 503);

  disk.free_space();
  auto after = svc.capture(token, "有空间了", "c-after");
  EXPECT_EQ(after.status, 201) << after.raw;
  EXPECT_EQ(svc.get("/api/fragments", token).status, 200);
}

}  // namespace
}  // namespace qlet::test
