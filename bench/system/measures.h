/*
 * Entry points that the benchmark's main selects by name and runs in turn, all with the same setup
 * and one shared table. An exception thrown out of one becomes a failure row there, and the rest
 * still run.
 */
#pragma once
// The system measurements, each adding its rows to the table.
#include "bench/system/door_run.h"
#include "bench/system/figures.h"

namespace bench {

void measureIdle(const Setup& setup, Table& table);
void measureEcho(const Setup& setup, Table& table);
void measureExchange(const Setup& setup, Table& table);
void measureTelnetExchange(const Setup& setup, Table& table);
void measureCalls(const Setup& setup, Table& table);
void measureFlood(const Setup& setup, Table& table);
void measureScale(const Setup& setup, Table& table);
void measureStartUp(const Setup& setup, Table& table);
void measureReaders(const Setup& setup, Table& table);
void measureInstructions(const Setup& setup, Table& table);

}  // namespace bench
