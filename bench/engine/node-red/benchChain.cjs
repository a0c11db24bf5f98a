// Two node types for the engine benchmark's chain in Node-RED: "bench step" computes
// a * 2 + b from its two configured numbers and sends the message on; "bench end" keeps the
// last value and counts the messages that reached it. The benchmark reads and resets the
// count through `counter`, the same object Node-RED's loader gets from this module.
const counter = {
  count: 0,
  last: 0,
  target: 0,
  onTarget: () => {},
};

function benchChain(RED) {
  function BenchStep(config) {
    RED.nodes.createNode(this, config);
    const a = Number(config.a);
    const b = Number(config.b);
    this.on("input", (msg, send, done) => {
      msg.payload = a * 2 + b;
      send(msg);
      done();
    });
  }
  RED.nodes.registerType("bench step", BenchStep);

  function BenchEnd(config) {
    RED.nodes.createNode(this, config);
    this.on("input", (msg, _send, done) => {
      counter.last = msg.payload;
      counter.count += 1;
      if (counter.count === counter.target) counter.onTarget();
      done();
    });
  }
  RED.nodes.registerType("bench end", BenchEnd);
}

benchChain.counter = counter;
module.exports = benchChain;
