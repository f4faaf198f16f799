// The desktop address book read from vCard text: names and numbers from the forms phones and mail
// programs write, and malformed cards skipped with the file and line, the rest still read.
#include "devices/desktop/VCardReader.h"

#include <gtest/gtest.h>

namespace {

using device::Person;

// What one parse gave: the people in the order the reader returned them, and each reported line as
// its own entry, so a test can count messages as well as compare them.
struct Read {
    std::vector<Person> people;
    std::vector<std::string> log;
};

// Parses text held in memory; "book.vcf" is just the label that the expected messages start with.
// The callback appends to `r.log` while the reader runs, so people and messages come from the same
// pass.
Read read(const std::string& text) {
    Read r;
    r.people = desktop::readVCards(text, "book.vcf", [&](const std::string& line) { r.log.push_back(line); });
    return r;
}

// Flattens a person into one comparable string. An absent name becomes "-", which keeps it
// distinct from an empty one, and a person without phones ends after the last name, as in
// "-|Prince".
std::string show(const Person& p) {
    std::string s = p.firstName.value_or("-") + "|" + p.lastName.value_or("-");
    for (auto& phone : p.phones) s += "|" + phone;
    return s;
}

// Each card must give exactly one person and no log line. N holds the last name first, so
// "N:Lee;Ann;;;" is expected as "Ann|Lee", and it wins over FN where both are present. A line
// break followed by a space is removed whole: "Pat\r\n rick" reads "Patrick".
TEST(VCardReaderTest, ReadsNamesAndNumbersFromEachVersion) {
    struct Case {
        const char* what;
        const char* card;
        const char* person;  // first|last|phones...
    } cases[] = {
        {"4.0 with tel: URIs, numbers in file order",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;VALUE=uri;TYPE=home:tel:+1-555-555-0100\r\n"
         "TEL;VALUE=uri;TYPE=cell:tel:+1-555-555-0199;ext=12\r\nEND:VCARD\r\n",
         "Ann|Lee|+1-555-555-0100|+1-555-555-0199"},
        {"3.0 with LF line ends and lower-case names",
         "begin:vcard\nversion:3.0\nn:Smith;Bob\nfn:Bob Smith\ntel;type=CELL:(555) 0101\nend:vcard\n",
         "Bob|Smith|(555) 0101"},
        {"2.1 bare types and quoted-printable UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\nTEL;CELL;"
         "PREF:5551234\r\nEND:VCARD\r\n",
         "Jörg|Müller|5551234"},
        {"a folded line and escaped separators",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\nN:O\\;Brien\\, Jr;Pat\r\n rick;;;\r\nTEL:555\r\n 0123\r\nEND:VCARD\r\n",
         "Patrick|O;Brien, Jr|5550123"},
        {"FN alone gives the first name", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dr. Who\r\nTEL:0\r\nEND:VCARD\r\n",
         "Dr. Who|-|0"},
        {"a last name alone", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Prince;;;;\r\nFN:Prince\r\nEND:VCARD\r\n", "-|Prince"},
        {"grouped properties and a quoted parameter",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nitem1.FN:Eve\r\nitem1.TEL;TYPE=\"voice,cell\":555 77\r\nEND:VCARD\r\n",
         "Eve|-|555 77"},
    };
    for (auto& c : cases) {
        const auto r = read(c.card);
        // Must stop the test on failure, since the next line indexes the first person.
        ASSERT_EQ(r.people.size(), 1u) << c.what;
        EXPECT_EQ(show(r.people[0]), c.person) << c.what;
        EXPECT_TRUE(r.log.empty()) << c.what << ": " << (r.log.empty() ? "" : r.log[0]);
    }
}

TEST(VCardReaderTest, SkipsAMalformedCardNamingItsLineAndReadsTheRest) {
    const std::string good = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Good\r\nEND:VCARD\r\n";  // 4 lines
    struct Case {
        const char* what;
        std::string bad;      // placed between two good cards, starting on line 5
        const char* message;  // after "book.vcf:"
    } cases[] = {
        {"a line without a colon", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN Bad\r\nEND:VCARD\r\n",
         "5: card skipped: line 7: a line must be NAME:VALUE"},
        {"no name", "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL:555\r\nEND:VCARD\r\n",
         "5: card skipped: the card has no name (N or FN)"},
        {"an unclosed quote", "BEGIN:VCARD\r\nFN;X=\"a:b\r\nEND:VCARD\r\n",
         "5: card skipped: line 6: a parameter's quoted value is not closed"},
        {"a card left open", "BEGIN:VCARD\r\nFN:Open\r\n", "5: card skipped: no END:VCARD before the next BEGIN:VCARD"},
        {"text between cards", "garbage\r\n", "5: card skipped: text outside BEGIN:VCARD ... END:VCARD"},
        {"not UTF-8", "BEGIN:VCARD\r\nFN:\xff\xfe\r\nEND:VCARD\r\n", "5: card skipped: FN is not UTF-8 text"},
    };
    // Two people must survive each time, which shows that reading resumes after the bad part. For
    // the card left open, the following BEGIN both ends it and starts a good card.
    for (auto& c : cases) {
        const auto r = read(good + c.bad + good);
        EXPECT_EQ(r.people.size(), 2u) << c.what;
        ASSERT_EQ(r.log.size(), 1u) << c.what;
        EXPECT_EQ(r.log[0], std::string("book.vcf:") + c.message) << c.what;
    }
    // With no later BEGIN to reveal the open card, the end of the text has to; the last line also
    // lacks a line end.
    const auto truncated = read(good + "BEGIN:VCARD\r\nFN:Cut");
    EXPECT_EQ(truncated.people.size(), 1u);
    EXPECT_EQ(truncated.log, std::vector<std::string>{"book.vcf:5: card skipped: the file ends before END:VCARD"});
}

TEST(VCardReaderTest, AMissingFileIsAnEmptyBookAndOneLine) {
    std::vector<std::string> log;
    EXPECT_TRUE(
        desktop::loadVCardFile("/nonexistent/contacts.vcf", [&](const std::string& l) { log.push_back(l); }).empty());
    // Checked before `log[0]` is read.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/nonexistent/contacts.vcf"), std::string::npos);
}

}  // namespace
