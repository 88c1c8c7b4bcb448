"""A WebSocket endpoint (python3-websockets) in front of the test server
(README.md: "WebSocket").

    python3 -m calder_testserver.websocket_bridge --target-port P [--path /x]
        [--framing packet|chunk] --port-file DIR/port

Every binary frame from the client goes to 127.0.0.1:P as it stands. From
the server, with --framing packet (the default), the 8-byte initialization
reply goes as one binary frame and each packet as one binary frame (its
length on the wire is 32 + header bytes 12-15); with --framing chunk each
read of the server's bytes is one frame. When the server closes, the bytes
of a packet it left unfinished go as a last frame, then a close frame.
"""

import argparse
import asyncio
import http
import struct
import sys

import websockets

from .serving import EventLog, Lifetime, announce, common_arguments, listen

INITIALIZATION_REPLY = 8


def arguments() -> argparse.ArgumentParser:
    parser = common_arguments(argparse.ArgumentParser(
        prog="python3 -m calder_testserver.websocket_bridge",
        description=__doc__.splitlines()[0]))
    parser.add_argument("--target-port", type=int, required=True,
                        help="port of the test server on 127.0.0.1")
    parser.add_argument("--path", help="the only request target accepted (others get 404)")
    parser.add_argument("--framing", choices=("packet", "chunk"), default="packet")
    return parser


async def server_frames(reader: asyncio.StreamReader, framing: str):
    """The server's bytes cut into the payloads of the frames to send."""
    if framing == "chunk":
        while chunk := await reader.read(1 << 16):
            yield chunk
        return
    pending = INITIALIZATION_REPLY
    first = True
    while True:
        try:
            data = await reader.readexactly(pending)
        except asyncio.IncompleteReadError as cut:
            if cut.partial:
                yield cut.partial
            return
        if first:
            first = False
            yield data
            pending = 32
            continue
        if pending == 32:  # a header: read the rest of its packet
            rest = struct.unpack_from("<I", data, 12)[0]
            try:
                data += await reader.readexactly(rest)
            except asyncio.IncompleteReadError as cut:
                yield data + cut.partial
                return
        yield data


async def bridge(websocket, args, log: EventLog) -> None:
    reader, writer = await asyncio.open_connection("127.0.0.1", args.target_port)
    log("ws-open", path=websocket.path)

    async def upstream():
        async for message in websocket:
            if isinstance(message, str):
                message = message.encode()
            writer.write(message)
            await writer.drain()
        writer.close()

    async def downstream():
        async for payload in server_frames(reader, args.framing):
            await websocket.send(payload)
        await websocket.close(1000)

    tasks = [asyncio.ensure_future(upstream()), asyncio.ensure_future(downstream())]
    try:
        await asyncio.wait(tasks, return_when=asyncio.FIRST_COMPLETED)
    finally:
        for task in tasks:
            task.cancel()
        writer.close()
        log("ws-closed", path=websocket.path)


async def serve(args, life: Lifetime, log: EventLog) -> None:
    sock = listen(args.host, args.port)

    async def check_path(path, _headers):
        if args.path is not None and path != args.path:
            log("ws-refused", path=path)
            return http.HTTPStatus.NOT_FOUND, [("Content-Type", "text/plain")], b"no WebSocket here\n"
        return None

    async with websockets.serve(lambda ws, *_: bridge(ws, args, log), sock=sock,
                                process_request=check_path, max_size=None,
                                ping_interval=None, compression=None):
        announce(sock.getsockname()[1], args.port_file)
        while not life.stopped.is_set():
            await asyncio.sleep(0.1)


def main(argv: list[str] | None = None) -> int:
    args = arguments().parse_args(argv)
    log = EventLog(args.log)
    with Lifetime(args) as life:
        asyncio.run(serve(args, life, log))
    return 0


if __name__ == "__main__":
    sys.exit(main())
