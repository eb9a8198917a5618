#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

// Runs `work` `runs` times and returns the median wall time in microseconds.
template<typename Work>
double medianMicros(int runs, Work&& work) {
    std::vector<double> samples;
    samples.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
