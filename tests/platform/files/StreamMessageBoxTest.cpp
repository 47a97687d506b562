#include "platform/files/StreamMessageBox.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dravon38 {
namespace {

// A stream buffer that takes nothing: every write sets badbit, which the
// stream then throws.
struct KeinPlatz : std::streambuf {};

TEST(StreamMessageBox, WritesEachMessageAsOneLine)
{
    std::ostringstream out;
    StreamMessageBox box(&out);
    box.show("File 'C:\\base\\Dravon38\\Dravon38.mdb' can not be loaded !");
    box.show("Picture 'a\nb' can not be loaded !");
    EXPECT_EQ(out.str(), "message: File 'C:\\base\\Dravon38\\Dravon38.mdb' can not be loaded !\n"
                         "message: Picture 'a\\x0Ab' can not be loaded !\n");
}

TEST(StreamMessageBox, SwallowsMessagesWithoutUsableStream)
{
    StreamMessageBox ohne(nullptr);
    ohne.show("dropped");
    KeinPlatz puffer;
    std::ostream kaputt(&puffer);
    kaputt.exceptions(std::ios::badbit);
    StreamMessageBox werfend(&kaputt);
    werfend.show("dropped");
    EXPECT_TRUE(kaputt.bad());
}

} // namespace
} // namespace dravon38
