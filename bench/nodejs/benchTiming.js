'use strict';
// Timing for the script benchmarks, as bench/kqBenchTiming.h does it for the programs: our
// work and its reference taken in turn (A B A B ...), and the result line that
// scripts/bench.sh collects:
//   BENCH <work>\t<ours>\t<reference>\t<ratio>\t<runs>
// Times are "<median> [<fastest>-<slowest>]"; the ratio is our median over the reference's.

function secondsOf(work) {
  const start = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

function median(seconds) {
  const sorted = [...seconds].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// "12.3 ms [11.9-12.8]", in the unit that suits the median.
function timesText(seconds) {
  const m = median(seconds);
  const [scale, unit] = m >= 1 ? [1, 's'] : m >= 1e-3 ? [1e3, 'ms'] : [1e6, 'us'];
  const number = (s) => {
    const value = s * scale;
    return value.toFixed(value < 10 ? 2 : value < 100 ? 1 : 0);
  };
  return `${number(m)} ${unit} [${number(Math.min(...seconds))}-${number(Math.max(...seconds))}]`;
}

// Ours, then the reference, `runs` times; each run does its work `repeats` times and counts
// the time of one. One untimed call of each first, so that both are compiled. The event loop
// turns between runs, as it does for a script that awaits: what the engine defers to it
// (the add-on's finalizers) is done there, not charged to the next run.
const turn = () => new Promise(setImmediate);

async function alternate(runs, ours, reference, repeats = 1) {
  const timeOf = (work) => secondsOf(() => {
    for (let i = 0; i < repeats; i++) work();
  }) / repeats;
  ours();
  reference();
  const times = { ours: [], reference: [] };
  for (let run = 0; run < runs; run++) {
    await turn();
    times.ours.push(timeOf(ours));
    await turn();
    times.reference.push(timeOf(reference));
  }
  return times;
}

function printBench(work, times, referenceName) {
  const ratio = median(times.ours) / median(times.reference);
  const runs = Math.min(times.ours.length, times.reference.length);
  console.log(`BENCH ${work}\t${timesText(times.ours)}\t${referenceName} ${timesText(times.reference)}\t`
    + `${ratio.toFixed(2)}\t${runs}`);
}

module.exports = { alternate, printBench };
