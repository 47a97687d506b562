"""A machine's side of the MQTT link, written from docs/mqtt-link.md alone,
for testing the panel's side and the tools against a peer that is not ours.

Run with Debian's python3 (python3-paho-mqtt):
    /usr/bin/python3 machine_peer.py --port PORT [--prefix dravon38] [--keep-alive 5]

It connects with the last will "offline", says "online" and prints "ready".
Commands, one per line on standard input:
    value NAME JSON          publish {"value": JSON} retained on the variable's topic
    payload NAME TEXT        publish TEXT as it is (malformed payloads)
    quality NAME JSON Q      publish {"value": JSON, "quality": Q}
    status online|offline    publish the status
    refuse NAME REASON       refuse every later write of NAME with REASON
    silent NAME              never answer a write of NAME
    accept NAME              answer writes of NAME with ok again (the default)
    stop                     say "offline", disconnect, exit 0
Every write that arrives is printed as: write NAME JSON-VALUE and a written
variable takes the value (published again), unless it is refused or silent.
"""

import argparse
import json
import sys
import threading

import paho.mqtt.client as mqtt


def encode(name):
    return name.replace("%", "%25").replace("/", "%2F").replace("+", "%2B").replace("#", "%23")


def decode(level):
    out, i = [], 0
    codes = {"25": "%", "2F": "/", "2f": "/", "2B": "+", "2b": "+", "23": "#"}
    while i < len(level):
        if level[i] == "%":
            out.append(codes[level[i + 1:i + 3]])
            i += 3
        else:
            out.append(level[i])
            i += 1
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--prefix", default="dravon38")
    parser.add_argument("--keep-alive", type=int, default=5)
    args = parser.parse_args()
    prefix = args.prefix
    rules = {}  # name -> ("refuse", reason) | ("silent",)
    lock = threading.Lock()
    printed = threading.Lock()
    connected = threading.Event()

    def say(line):
        with printed:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    client = mqtt.Client(client_id="machine-peer", clean_session=True, protocol=mqtt.MQTTv311)
    client.will_set(prefix + "/status", "offline", qos=1, retain=True)

    def on_connect(c, userdata, flags, rc):
        c.subscribe(prefix + "/w/#", qos=1)
        c.publish(prefix + "/status", "online", qos=1, retain=True)
        connected.set()

    def on_message(c, userdata, msg):
        name = decode(msg.topic[len(prefix) + 3:])
        try:
            request = json.loads(msg.payload.decode("utf-8"))
            value, wid, reply = request["value"], request["id"], request["reply"]
        except (ValueError, KeyError, TypeError):
            say("malformed-write " + name)
            return
        if not reply.startswith(prefix + "/r/"):
            say("foreign-reply " + name)
            return
        say("write " + name + " " + json.dumps(value))
        with lock:
            rule = rules.get(name)
        if rule and rule[0] == "silent":
            return
        if rule and rule[0] == "refuse":
            answer = {"id": wid, "ok": False, "error": rule[1]}
        else:
            c.publish(prefix + "/v/" + encode(name), json.dumps({"value": value}), qos=1, retain=True)
            answer = {"id": wid, "ok": True}
        c.publish(reply, json.dumps(answer), qos=1)

    client.on_connect = on_connect
    client.on_message = on_message
    client.connect("127.0.0.1", args.port, keepalive=args.keep_alive)
    client.loop_start()
    if not connected.wait(10):
        say("no-broker")
        return 1
    say("ready")

    def publish(topic, payload):
        client.publish(topic, payload, qos=1, retain=True).wait_for_publish()

    for line in sys.stdin:
        words = line.rstrip("\n").split(" ", 2)
        command = words[0]
        if command == "value":
            publish(prefix + "/v/" + encode(words[1]), '{"value": ' + words[2] + "}")
        elif command == "payload":
            text = words[2] if len(words) > 2 else ""
            if text.startswith("@big"):
                text = '{"value": "' + "x" * int(text[4:]) + '"}'
            publish(prefix + "/v/" + encode(words[1]), text)
        elif command == "quality":
            value, quality = words[2].rsplit(" ", 1)
            payload = '{"value": ' + value + ', "quality": "' + quality + '"}'
            publish(prefix + "/v/" + encode(words[1]), payload)
        elif command == "status":
            publish(prefix + "/status", words[1])
        elif command == "refuse":
            with lock:
                rules[words[1]] = ("refuse", words[2] if len(words) > 2 else "refused")
        elif command == "silent":
            with lock:
                rules[words[1]] = ("silent",)
        elif command == "accept":
            with lock:
                rules.pop(words[1], None)
        elif command == "stop":
            publish(prefix + "/status", "offline")
            break
        else:
            say("unknown-command " + command)
            continue
        say("done " + command)
    client.disconnect()
    client.loop_stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
