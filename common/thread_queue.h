#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace tavrio {

// First-in first-out queue for many producers and one consumer. Records travel as
// unique_ptr: an item taken from the queue belongs to the taker. The lock is held for
// one push, pop or count only.
template <typename T> class TThreadQueue {
public:
    using Item = std::unique_ptr<T>;

    void Push(Item item)
    {
        if (!item)
            return;
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }

    Item Pop()
    {
        std::lock_guard lock(m_mutex);
        if (m_items.empty())
            return nullptr;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    int Count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_items.size());
    }

    // Drops everything still queued (shut-down).
    void Clear()
    {
        std::deque<Item> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_items);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::deque<Item> m_items;
};

// The three queue operations as the rest of the program names them; a missing queue
// or a missing item is tolerated.
template <typename T> void PushItem(TThreadQueue<T> *queue, std::unique_ptr<T> item)
{
    if (queue && item)
        queue->Push(std::move(item));
}

template <typename T> std::unique_ptr<T> PopItem(TThreadQueue<T> *queue)
{
    return queue ? queue->Pop() : nullptr;
}

template <typename T> int ItemCount(const TThreadQueue<T> *queue)
{
    return queue ? queue->Count() : 0;
}

} // namespace tavrio
