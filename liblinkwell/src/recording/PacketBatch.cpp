/*
 * Copies handed-over packets back to back into blocks taken from a shared pool, records where each
 * lies, and gives the blocks back for reuse once written.
 */
#include "recording/PacketBatch.hpp"

#include <algorithm>

namespace Sarvik {

PacketBatch::Block PacketBatch::BlockPool::take(size_t size)
{
    // The newest kept blocks are tried first; the first with enough capacity is taken, otherwise a
    // fresh block is reserved.
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
        if (block->capacity() >= size) {
            Block found = std::move(*block);
            blocks_.erase(std::next(block).base());
            bytes_ -= found.capacity();
            return found;
        }
    }
    Block block;
    block.reserve(size);
    return block;
}

void PacketBatch::BlockPool::give(Block block)
{
    // A block that would lift the kept total past kept_bytes is freed instead.
    if (bytes_ + block.capacity() > kept_bytes)
        return;
    block.clear();
    bytes_ += block.capacity();
    blocks_.push_back(std::move(block));
}

void PacketBatch::add(
    MetaData* meta, SessionMetaData* session, const Bytes& packet, TaskClock::Steady::time_point taken)
{
    // A packet never straddles blocks, so inserts stay within capacity and earlier views stay
    // valid; a 100 KiB packet gets its own 100 KiB block.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < packet.size())
        blocks_.push_back(
            pool_.take(std::max(packet.size(), blocks_.empty() ? first_block_size : block_size)));
    Block& block = blocks_.back();
    const size_t at = block.size();
    block.insert(block.end(), packet.begin(), packet.end());
    packets_.push_back(
        { meta, session, ByteView(block.data() + at, packet.size()), blocks_.size() - 1, taken });
}

void PacketBatch::release_blocks_before(size_t block)
{
    for (size_t i = 0; i < block && i < blocks_.size(); ++i) {
        if (blocks_[i].capacity() != 0)
            pool_.give(std::move(blocks_[i]));
        // The slot stays, keeping later packets' block numbers right.
        blocks_[i] = Block();
    }
}

void PacketBatch::clear()
{
    packets_.clear();
    if (packets_.capacity() > block_size / sizeof(Packet))
        packets_.shrink_to_fit();
    release_blocks_before(blocks_.size());
    blocks_.clear();
}

} // namespace Sarvik
