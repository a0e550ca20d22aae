'use strict';
// The requests the peer knows, keyed by data type. `scrambled` says whether the client must
// scramble this request when it has a password; `answer(request, peer)` gives the answer
// description (README.md, "Answers"). A scripted answer in the queue always comes first.
// Serving a new request is adding an entry here.

const commandDone = () => ({ status: { code: 1 } });

const REQUEST_TYPES = new Map([
  [5, { name: 'JobSettingSend', scrambled: true, answer: commandDone }],
  [6, { name: 'JobCommandSend', scrambled: true, answer: commandDone }],
  [13, { name: 'ClientCommandSend', scrambled: true, answer: commandDone }],
  [19, { name: 'ClientStatusMultiRequest', scrambled: false }],
  [20, { name: 'UserListRequest', scrambled: false }],
  [22, { name: 'UserModify', scrambled: true }],
  [23, { name: 'GlobalInfoRequest', scrambled: false }],
  [25, { name: 'JobListRequest', scrambled: false }],
]);

// Requests nobody serves (yet) are refused with "undefined error".
const NOT_SERVED = { status: { code: 4 } };

function answerFor(request, peer) {
  const type = REQUEST_TYPES.get(request.header.dataType);
  return type?.answer?.(request, peer) ?? NOT_SERVED;
}

const expectScrambled = (dataType) => REQUEST_TYPES.get(dataType)?.scrambled;

module.exports = { REQUEST_TYPES, answerFor, expectScrambled };
