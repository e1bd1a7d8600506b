// The calls a Device makes into its module's worker, typed: each names the
// worker's slot by a pointer to it and passes arguments of the slot's own
// parameter types, which the compiler checks. The call crosses to the
// worker's thread as a functor holding copies of the arguments, queued, or
// blocking where the Device needs the answer (or needs the call to have run).
//
// The name given with each call is what an observer (tests) sees, with the
// arguments as QVariants, before the call is made.
#pragma once

#include "device/SarvikDevice.hpp"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class WorkerChannel {
public:
    using Observer = std::function<void(const QByteArray& method, const QVariantList& arguments)>;

    // The worker is not owned.
    explicit WorkerChannel(SarvikDevice* worker)
        : m_worker(worker)
    { }

    SarvikDevice* worker() const { return m_worker.data(); }
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // A queued call; false (with an error line) when it could not be
    // queued, or without a worker.
    template <typename Result, typename... Parameters, typename... Arguments>
    bool post(const char* name, Result (SarvikDevice::*slot)(Parameters...), Arguments&&... arguments)
    {
        return call(name, Qt::QueuedConnection, slot, std::forward<Arguments>(arguments)...);
    }

    // A blocking call that returns once the worker has run it.
    template <typename Result, typename... Parameters, typename... Arguments>
    bool await(const char* name, Result (SarvikDevice::*slot)(Parameters...), Arguments&&... arguments)
    {
        return call(name, Qt::BlockingQueuedConnection, slot, std::forward<Arguments>(arguments)...);
    }

    // A blocking call of a slot that answers with a bool: its answer, false
    // when the call could not be made.
    template <typename... Parameters, typename... Arguments>
    bool ask(const char* name, bool (SarvikDevice::*slot)(Parameters...), Arguments&&... arguments)
    {
        static_assert(sizeof...(Parameters) == sizeof...(Arguments), "one argument per parameter");
        SarvikDevice* worker = m_worker.data();
        if (!worker)
            return false;
        const std::tuple<std::decay_t<Parameters>...> values(std::forward<Arguments>(arguments)...);
        observe(name, values);
        bool answer = false;
        const bool called = QMetaObject::invokeMethod(
            worker,
            [worker, slot, &values] {
                return std::apply([&](const auto&... v) { return (worker->*slot)(v...); }, values);
            },
            Qt::BlockingQueuedConnection, &answer);
        return report(called, name) && answer;
    }

private:
    template <typename Result, typename... Parameters, typename... Arguments>
    bool call(const char* name, Qt::ConnectionType type, Result (SarvikDevice::*slot)(Parameters...),
        Arguments&&... arguments)
    {
        static_assert(sizeof...(Parameters) == sizeof...(Arguments), "one argument per parameter");
        SarvikDevice* worker = m_worker.data();
        if (!worker)
            return false;
        // Copies, as a queued call by name would make: the worker reads them
        // on its thread, after the caller's frame may have gone.
        std::tuple<std::decay_t<Parameters>...> values(std::forward<Arguments>(arguments)...);
        observe(name, values);
        const bool called = QMetaObject::invokeMethod(
            worker,
            [worker, slot, values = std::move(values)] {
                std::apply([&](const auto&... v) { (worker->*slot)(v...); }, values);
            },
            type);
        return report(called, name);
    }

    template <typename... Values> void observe(const char* name, const std::tuple<Values...>& values) const
    {
        if (!m_observer)
            return;
        const QVariantList arguments
            = std::apply([](const auto&... v) { return QVariantList { QVariant::fromValue(v)... }; }, values);
        m_observer(QByteArray(name), arguments);
    }

    // False, with an error line, when Qt could not make the call.
    static bool report(bool called, const char* name);

    QPointer<SarvikDevice> m_worker;
    Observer m_observer;
};
