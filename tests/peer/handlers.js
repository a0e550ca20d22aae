'use strict';
// The requests the peer knows, keyed by data type. `scrambled` says whether the client must
// scramble this request when it has a password; `command` marks the requests answered with a
// bare answer code; `size` is the exact size of its record;
// `answer(request, peer)` gives the answer description (README.md, "Answers") from the peer's
// farm (farm.js) and may leave what it read of the request in `request.decoded`. A scripted
// answer in the queue always comes first. Serving a new request is adding an entry here.

const {
  SIZES, readWide, readClientCommand, readJobCommand, readJobSetting, readJobListRequest,
} = require('./farmRecords.js');

const done = { status: { code: 1 } };

const REQUEST_TYPES = new Map([
  [5, {
    name: 'JobSettingSend', scrambled: true, command: true, size: SIZES.jobSetting,
    answer(request, { farm }) {
      request.decoded = readJobSetting(request.data);
      return farm.jobSettings(request.decoded, request.header.user);
    },
  }],
  [6, {
    name: 'JobCommandSend', scrambled: true, command: true, size: SIZES.jobCommand,
    answer(request, { farm }) {
      request.decoded = readJobCommand(request.data);
      return farm.jobCommand(request.decoded, request.header.user);
    },
  }],
  [13, {
    name: 'ClientCommandSend', scrambled: true, command: true, size: SIZES.clientCommand,
    answer(request, { farm }) {
      request.decoded = readClientCommand(request.data);
      return farm.clientCommand(request.decoded, request.header.user);
    },
  }],
  [19, {
    name: 'ClientStatusMultiRequest', scrambled: false, size: 0,
    answer: (request, { farm }) => farm.clientListAnswer(),
  }],
  [20, {
    name: 'UserListRequest', scrambled: false, size: SIZES.userListRequest,
    answer(request, { farm }) {
      request.decoded = { version: request.data.readUInt16LE(0), name: readWide(request.data, 2, 100) };
      return farm.userListAnswer(request.decoded.name, request.header.user);
    },
  }],
  [22, {
    name: 'UserModify', scrambled: true, size: SIZES.userModify,
    answer(request, { farm }) {
      const block = request.data;
      request.decoded = { version: block.readUInt16LE(0), isNewUser: block[2], answerByte: block[3] };
      return farm.userModifyAnswer(block, block[2] === 1, request.header.user);
    },
  }],
  [23, {
    name: 'GlobalInfoRequest', scrambled: false, size: 0,
    answer: (request, { farm }) => farm.globalInfoAnswer(),
  }],
  [25, {
    name: 'JobListRequest', scrambled: false, size: SIZES.jobListRequest,
    answer(request, { farm }) {
      request.decoded = readJobListRequest(request.data);
      return farm.jobListAnswerFor(request.decoded);
    },
  }],
]);

// Requests nobody serves are refused with "undefined error". A record of another size than
// its type's is not read: commands are taken (the transport tests send any bytes as a
// command), other requests refused like unknown ones; `decoded` stays null.
const NOT_SERVED = { status: { code: 4 } };

function answerFor(request, peer) {
  const type = REQUEST_TYPES.get(request.header.dataType);
  if (!type) return NOT_SERVED;
  if ((request.data?.length ?? 0) !== type.size) return type.command ? done : NOT_SERVED;
  return type.answer(request, peer);
}

const expectScrambled = (dataType) => REQUEST_TYPES.get(dataType)?.scrambled;

module.exports = { REQUEST_TYPES, answerFor, expectScrambled };
