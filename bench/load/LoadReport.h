#pragma once

#include <string>
#include <vector>

#include "ProcessSampler.h"
#include "WorkerReport.h"

// The figures of a load run, printed per server and in total, with the driver's own costs
// beside them so that the reader can tell whose limit a figure is.
struct LoadReport {
  struct Server {
    std::string id;
    int tables = 0;
    int players = 0;
    int restarts = 0;
    ProcessSampler::Summary process;
    std::vector<std::string> logFiles;
  };
  struct Worker {
    int players = 0;
    ProcessSampler::Summary process;
  };

  double seconds = 0;
  int seated = 0;
  int players = 0;
  WorkerReport measured;
  std::vector<Server> servers;
  std::vector<Worker> workers;
  ProcessSampler::Summary coordinator;

  void Print() const;
  // The error and warning lines of every server log; the errors.
  long PrintLogs() const;
};
