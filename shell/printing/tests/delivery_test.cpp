// What people are told of where a document went.
#include "shell/printing/delivery.h"

#include <gtest/gtest.h>

namespace {

TEST(Delivery, PathsUnderTheHomeFolderStartWithTilde) {
  // The cut must fall at a folder's end: /home/anna is a prefix of /home/annabel, yet that path
  // stays whole. A slash after the home folder changes nothing, and an empty home or "/" shortens
  // nothing.
  const struct {
    const char* path;
    const char* home;
    const char* shown;
  } cases[] = {
      {"/home/anna/Dokumente/MATHE-Ziffel", "/home/anna", "~/Dokumente/MATHE-Ziffel"},
      {"/home/anna/Dokumente", "/home/anna/", "~/Dokumente"},
      {"/home/anna", "/home/anna", "~"},
      {"/home/annabel/x.pdf", "/home/anna", "/home/annabel/x.pdf"},
      {"/srv/blaetter", "", "/srv/blaetter"},
      {"/srv/blaetter", "/", "/srv/blaetter"},
  };
  for (const auto& c : cases) EXPECT_EQ(printing::ShortPath(c.path, c.home), c.shown) << c.path;
}

TEST(Delivery, TheNoteSaysWhatAndWhere) {
  const pc::DesktopNote saved = printing::DeliveryNote(
      {"Rechenblatt", "/home/anna/Dokumente/MATHE-Ziffel/Rechenblatt 2027-01-03 09-05.pdf", "", ""},
      "/home/anna");
  EXPECT_EQ(saved.summary + ": " + saved.body,
            "Rechenblatt gespeichert: ~/Dokumente/MATHE-Ziffel/Rechenblatt 2027-01-03 09-05.pdf");
  // The folder keeps its full path, since it is for opening and not for reading; the tilde belongs
  // to the body alone.
  EXPECT_EQ(saved.folder, "/home/anna/Dokumente/MATHE-Ziffel");
  EXPECT_FALSE(saved.open_label.empty());

  const pc::DesktopNote job =
      printing::DeliveryNote({"Protokoll", "", "Keller-3", "Keller"}, "/home/anna");
  EXPECT_EQ(job.summary, "Protokoll an den Drucker gegeben");
  EXPECT_EQ(job.body, "Druckauftrag Keller-3 auf Keller");
  EXPECT_TRUE(job.folder.empty());
  // Without a printer's name the body ends after the job, with no "auf" left hanging.
  EXPECT_EQ(printing::DeliveryNote({"Protokoll", "", "7", ""}, "").body, "Druckauftrag 7");
}

}  // namespace
