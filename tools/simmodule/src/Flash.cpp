/*
 * Keeps a simulated bootloader's flash: the pages written, the order of the writes, how often the
 * application was started, and faults to inject (refused writes or starts, hang-ups at a page).
 * All of it lives in one mutex-guarded Store held through the shared pointer store_, so the copies
 * of a Flash captured by bootloader_rules' lambdas and the BootloaderScript's own Flash work on
 * the same Store. Those rules read the page from each write command and check the faults, then
 * store the data or refuse it. A start request counts the start and calls on_start.
 */
#include "simmodule/Flash.hpp"

#include "simmodule/Messages.hpp"

#include <mutex>
#include <optional>
#include <set>

namespace simmodule {

namespace {

// C0 10, the page number (high byte first), a zero byte.
constexpr size_t page_write_head = 5;

// The page a write names; a write cut short before it names none.
std::optional<uint16_t> written_page(const Bytes& command)
{
    // A command shorter than the five head bytes has no full page number; the write rule answers
    // it with error 1.
    if (command.size() < page_write_head)
        return std::nullopt;
    // High byte first: bytes 0x01 and 0x02 give page 0x0102, that is 258.
    return static_cast<uint16_t>(command[2] << 8 | command[3]);
}

} // namespace

// Every field is read and changed only under mutex, which is mutable so the const readers can lock
// it too.
struct Flash::Store {
    mutable std::mutex mutex;
    // The latest bytes of each page; a rewrite replaces them.
    std::map<uint16_t, Bytes> pages;
    // Every stored write in order, duplicates included, so a page written twice shows up twice
    // here.
    std::vector<uint16_t> writes;
    unsigned starts = 0;
    // Writes still to refuse per page, counted down by take_refusal.
    std::map<uint16_t, unsigned> refusals;
    unsigned start_refusals = 0;
    std::set<uint16_t> hang_ups;
};

// Each Flash made here gets its own empty Store.
Flash::Flash()
    : store_(std::make_shared<Store>())
{ }

void Flash::write(uint16_t page, const Bytes& bytes)
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    store_->pages[page] = bytes;
    store_->writes.push_back(page);
}

std::optional<Bytes> Flash::page(uint16_t page) const
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    const auto found = store_->pages.find(page);
    if (found == store_->pages.end())
        return std::nullopt;
    return found->second;
}

std::map<uint16_t, Bytes> Flash::pages() const
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->pages;
}

std::vector<uint16_t> Flash::writes() const
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->writes;
}

unsigned Flash::starts() const
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->starts;
}

void Flash::count_start()
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    ++store_->starts;
}

// Sets, and does not add to, the number of refusals left for the page.
void Flash::refuse(uint16_t page, unsigned times)
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    store_->refusals[page] = times;
}

// Uses up one refusal: after refuse(7, 2) the first two writes to page 7 return true and are
// refused, and the third returns false and is stored. A page never named, or one already at zero,
// is not refused.
bool Flash::take_refusal(uint16_t page)
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    const auto found = store_->refusals.find(page);
    if (found == store_->refusals.end() || found->second == 0)
        return false;
    --found->second;
    return true;
}

void Flash::refuse_start(unsigned times)
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    store_->start_refusals = times;
}

bool Flash::take_start_refusal()
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    if (store_->start_refusals == 0)
        return false;
    --store_->start_refusals;
    return true;
}

void Flash::hang_up_at(uint16_t page)
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    store_->hang_ups.insert(page);
}

bool Flash::hangs_up_at(uint16_t page) const
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->hang_ups.count(page) != 0;
}

// Resets every record and fault under one lock, so no reader sees a half-cleared store.
void Flash::clear()
{
    const std::lock_guard<std::mutex> lock(store_->mutex);
    store_->pages.clear();
    store_->writes.clear();
    store_->starts = 0;
    store_->refusals.clear();
    store_->start_refusals = 0;
    store_->hang_ups.clear();
}

std::vector<Rule> bootloader_rules(const BootloaderScript& script, std::function<void()> on_start)
{
    std::vector<Rule> rules;
    rules.push_back(Rule(command::bootloader_info()).reply(bootloader_reply(script.info)));
    Flash flash = script.flash;
    // Listed before the write rule for the same command, so a page marked with hang_up_at ends the
    // exchange instead of being stored. A write too short to name a page does not match here.
    rules.push_back(Rule(command::bootloader_page_write())
                        .when([flash](const Bytes& command) {
                            const std::optional<uint16_t> page = written_page(command);
                            return page && flash.hangs_up_at(*page);
                        })
                        .hang_up());
    rules.push_back(Rule(command::bootloader_page_write()).reply_with([flash](const Bytes& command) mutable {
        const std::optional<uint16_t> page = written_page(command);
        if (!page)
            return std::vector<Bytes> { error_reply(1) };
        if (flash.take_refusal(*page))
            return std::vector<Bytes> { error_reply(1) };
        // The data is everything after the five head bytes, so a write of the head alone stores an
        // empty page.
        flash.write(*page, Bytes(command.begin() + page_write_head, command.end()));
        return std::vector<Bytes> { bootloader_reply() };
    }));
    rules.push_back(
        Rule(command::bootloader_start_application()).reply_with([flash, on_start](const Bytes&) mutable {
            // A refused start neither counts nor calls on_start.
            if (flash.take_start_refusal())
                return std::vector<Bytes> { error_reply(1) };
            flash.count_start();
            if (on_start)
                on_start();
            return std::vector<Bytes> { bootloader_reply() };
        }));
    // Any other request gets error 1.
    rules.push_back(Rule({}).error(1));
    return rules;
}

} // namespace simmodule
