#pragma once
// Process-wide platform services of the scene asset core: clock, sleep, the one log channel,
// battery and memory queries, hardware figures and the interrupt flag.
// One instance while a test runs, reached through g_os; used from the test thread only, except
// the interrupt flag, which the host may set from any thread.

#include <atomic>
#include <string>

#include "qxc/status.h"

namespace QXC {

class OS {
public:
    // Ends the timer resolution, destroys the object when there is one and nulls the pointer.
    // Safe to call again on a null pointer.
    static void Release(OS** instance);

    virtual int GetCpuCoreCount() { return 0; }
    // Clock of the core in MHz; 0 or less when unknown.
    virtual int GetCpuFrequency(int /*core*/) { return 0; }
    virtual bool Reserved2() { return false; }
    virtual int Reserved3() { return 0; }
    virtual int Reserved4() { return 0; }
    // MHz; negative when unknown.
    virtual int GetGpuFrequency() { return -1; }
    virtual void Sleep(int ms) = 0;
    // Milliseconds from an arbitrary origin; only differences are meaningful.
    virtual double GetTimeMs() = 0;
    virtual const char* GetTag() = 0;
    virtual void Reserved9() = 0;
    // printf-style; one line "Log: <text>\n" per call.
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual int Reserved11() { return 0; }
    virtual void Reserved12() {}
    // Degrees Celsius; 0 or less when unknown.
    virtual float GetTemperature() { return -1.0f; }
    // Fraction of full charge.
    virtual double GetBatteryLevel() { return -1.0; }
    virtual double Reserved15() { return -1.0; }
    virtual void Reserved16() {}
    // Host-reported battery state; stored, not read back by the battery queries.
    virtual void SetBatteryLevel(double /*level*/) {}
    virtual void SetBatteryCharging(bool /*charging*/) {}
    virtual bool IsOnCharger() { return true; }
    virtual std::string Reserved20() { return std::string(); }
    virtual void Reserved21() {}
    virtual int GetFreeMemoryMB() { return -1; }
    // QXC_INTERRUPTED once the interrupt flag is set, else QXC_OK.
    virtual QXC_Status GetInterruptStatus() { return interrupted_ ? QXC_INTERRUPTED : QXC_OK; }
    virtual ~OS() = default;

    // Set by whoever cancels the run; nothing clears it.
    void SetInterrupted() { interrupted_ = true; }

protected:
    OS() = default;

private:
    std::atomic<bool> interrupted_{false};
};

// The platform object, null before creation and after release.
extern OS* g_os;

} // namespace QXC
