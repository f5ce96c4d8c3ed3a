// The "text/uri-list" of drags and the clipboard: which lines become paths, and that what we
// offer reads back as the same paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_UriList.h"

namespace uri_list_test_cpp {
namespace {

using AM_Platform::pathFromFileUri;
using AM_Platform::pathsFromUriList;

TEST(UriList, FileUrisOfThisMachineBecomePathsAndEverythingElseIsRefused) {
  const struct {
    const char* uri;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"file:///home/me/Pad.qvp", "/home/me/Pad.qvp"},
      {"FILE:///home/me/Pad.qvp", "/home/me/Pad.qvp"},
      {"file://localhost/home/me/Pad.qvp", "/home/me/Pad.qvp"},
      {"file://LocalHost/home/me/Pad.qvp", "/home/me/Pad.qvp"},
      {"file://studio/home/me/Pad.qvp", "/home/me/Pad.qvp"},  // this host
      {"file://Studio/home/me/Pad.qvp", "/home/me/Pad.qvp"},
      {"file:/home/me/Pad.qvp", "/home/me/Pad.qvp"},
      {"file:///home/me/Bass%201%25.qvp", "/home/me/Bass 1%.qvp"},
      {"file:///a/%c3%a4%C3%A4", "/a/\xc3\xa4\xc3\xa4"},
      {"file:///a%2Fb", "/a/b"},
      {"file://other/home/me/Pad.qvp", nullptr},  // another machine's path
      {"file://studio", nullptr},
      {"file:home/me/Pad.qvp", nullptr},
      {"file://", nullptr},
      {"file:///a%2", nullptr},
      {"file:///a%", nullptr},
      {"file:///a%G0", nullptr},
      {"file:///a%00b", nullptr},
      {"file:///a#b", nullptr},
      {"http://example.org/Pad.qvp", nullptr},
      {"/home/me/Pad.qvp", nullptr},
      {"smb://studio/share/Pad.qvp", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto path = pathFromFileUri(c.uri, "studio");
    if (c.path) {
      ASSERT_TRUE(path);
      EXPECT_EQ(path->native(), c.path);
    } else {
      EXPECT_FALSE(path) << *path;
    }
  }
  // Without a host name of its own only the empty host and "localhost" are this machine.
  EXPECT_FALSE(pathFromFileUri("file://studio/a", ""));
  EXPECT_TRUE(pathFromFileUri("file://localhost/a", ""));
}

TEST(UriList, ListsKeepTheirOrderAndSkipCommentsAndBlankLines) {
  const std::string text =
      "# dragged from the file manager\r\n"
      "file:///one.qvp\r\n"
      "\r\n"
      "  file:///two%20words.qvp  \n"
      "http://example.org/x\r\n"
      "file:///three.qvp";  // no line end after the last
  const AM_Platform::UriListPaths list = pathsFromUriList(text, "studio");
  EXPECT_EQ(list.paths,
            (std::vector<std::filesystem::path>{"/one.qvp", "/two words.qvp", "/three.qvp"}));
  EXPECT_EQ(list.refused, 1u);
  EXPECT_TRUE(pathsFromUriList("", "studio").paths.empty());
  EXPECT_TRUE(pathsFromUriList("\r\n\n#\r\n", "studio").paths.empty());
}

TEST(UriList, WhatWeOfferReadsBackAsTheSamePaths) {
  const std::vector<std::filesystem::path> paths = {
      "/home/me/Bass 1%.qvp", "/home/me/#hash?&;,'\".qvp", "/a/\xc3\xa4\n\r\t.qvp", "/"};
  const std::string text = AM_Platform::uriListFromPaths(paths);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "file:///home/me/Bass%201%25.qvp");
  EXPECT_EQ(text.find(','), std::string::npos) << "dbus-send reads commas as separators";
  const AM_Platform::UriListPaths back = pathsFromUriList(text, "");
  EXPECT_EQ(back.paths, paths);
  EXPECT_EQ(back.refused, 0u);
}

TEST(UriList, OverlongLinesAreRefusedAndMegabytesOfListAreRead) {
  const std::string longPath = "file:///" + std::string(5000, 'a');
  EXPECT_FALSE(pathFromFileUri(longPath, ""));
  EXPECT_FALSE(pathFromFileUri("file:///" + std::string(3000, 'a') + std::string(3000, '%'), ""));

  // Eight megabytes: one endless line, and 200,000 short lines (a quadratic read would not end
  // within the test's time limit).
  const std::string endless = "file:///" + std::string(8 << 20, 'x');
  std::string many;
  for (int i = 0; i < 200000; ++i) many += "file:///p" + std::to_string(i) + "\r\n";
  EXPECT_EQ(pathsFromUriList(endless, "").refused, 1u);
  EXPECT_EQ(pathsFromUriList(many, "").paths.size(), 200000u);
}

}  // namespace
}  // namespace uri_list_test_cpp
