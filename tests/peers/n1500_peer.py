#!/usr/bin/python3
"""Stand-in N1500 indicator for the tests: a Modbus RTU server on one end of a pty pair.

The Modbus side is pymodbus's own (RTU framer, request decoder, datastore with zero_mode); only
the byte transport is a plain pyserial loop, because pymodbus 3.0's serial server needs
serial_asyncio, which this machine does not carry.

Holding register 0 carries the process value. A test steers the peer through a small JSON control
file that is read every 20 ms, e.g. {"valor": 4000, "modo": "normal"}:
  valor  register 0 content (0..65535)
  modo   "normal"  answers as the indicator does
         "mudo"    ignores every request (the master times out)
         "excecao" answers every read with an illegal-address exception
  contar    true: register 0 holds the number of the request being answered (1, 2, 3, ...,
            counted from this control), so the master can tell which request an answer is for
  atraso_s  answers late by this many seconds
  atrasar   the request numbers answered late (every one when absent)
  crc       true: every answer leaves with its CRC spoiled (a noisy line)
Prints "PRONTO" once the port is open.

Written for pymodbus 3.0 (Debian 12's python3-pymodbus).
"""
import argparse
import json
import logging
import os
import signal
import sys
import time

import serial
from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.exceptions import NoSuchSlaveException
from pymodbus.factory import ServerDecoder
from pymodbus.pdu import ModbusExceptions
from pymodbus.transaction import ModbusRtuFramer


def contexto_normal(endereco, registros):
    escravo = ModbusSlaveContext(hr=registros, zero_mode=True)
    return ModbusServerContext(slaves={endereco: escravo}, single=False)


def contexto_excecao(endereco):
    # Holding registers begin far from 0, so a read of register 0 is an illegal address.
    escravo = ModbusSlaveContext(hr=ModbusSequentialDataBlock(100, [0]), zero_mode=True)
    return ModbusServerContext(slaves={endereco: escravo}, single=False)


def contexto_mudo():
    # No unit at all: the RTU framer drops every frame, so nothing is ever answered.
    return ModbusServerContext(slaves={}, single=False)


def ler_controle(caminho):
    try:
        with open(caminho, encoding="utf-8") as arquivo:
            dados = json.load(arquivo)
        return dados if isinstance(dados, dict) else None
    except (OSError, ValueError):
        return None


class Servidor:
    def __init__(self, porta, contexto, registros):
        self.porta = porta
        self.contexto = contexto
        self.registros = registros
        self.framer = ModbusRtuFramer(ServerDecoder(), client=None)
        self.contar = False
        self.atraso_s = 0.0
        self.atrasar = None
        self.crc_errado = False
        self.pedidos = 0

    def ajustar(self, dados):
        self.contar = bool(dados.get("contar", False))
        self.atraso_s = float(dados.get("atraso_s", 0.0))
        self.atrasar = dados.get("atrasar")
        self.crc_errado = bool(dados.get("crc", False))
        self.pedidos = 0

    def executar(self, pedido):
        self.pedidos += 1
        if self.contar:
            self.registros.setValues(0, [self.pedidos & 0xFFFF])
        if self.atraso_s > 0 and (self.atrasar is None or self.pedidos in self.atrasar):
            # The whole peer sleeps, as a slow indicator does: later requests wait in the line.
            time.sleep(self.atraso_s)
        try:
            resposta = pedido.execute(self.contexto[pedido.unit_id])
        except NoSuchSlaveException:
            return  # a missing unit stays silent, as on a real RS-485 bus
        except Exception:  # pylint: disable=broad-except
            resposta = pedido.doException(ModbusExceptions.SlaveFailure)
        resposta.transaction_id = pedido.transaction_id
        resposta.unit_id = pedido.unit_id
        if resposta.should_respond:
            pacote = bytearray(self.framer.buildPacket(resposta))
            if self.crc_errado:
                pacote[-1] ^= 0xFF
            self.porta.write(bytes(pacote))

    def receber(self, dados):
        try:
            self.framer.processIncomingPacket(
                data=dados,
                callback=self.executar,
                unit=self.contexto.slaves(),
                single=False,
            )
        except Exception:  # pylint: disable=broad-except
            self.framer.resetFrame()


def main():
    parser = argparse.ArgumentParser(description="N1500 stand-in (Modbus RTU server)")
    parser.add_argument("--porta", required=True)
    parser.add_argument("--endereco", type=int, default=1)
    parser.add_argument("--baudrate", type=int, default=9600)
    parser.add_argument("--valor", type=int, default=0)
    parser.add_argument("--modo", choices=["normal", "mudo", "excecao"], default="normal")
    parser.add_argument("--controle", default="")
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    registros = ModbusSequentialDataBlock(0, [args.valor & 0xFFFF] + [0] * 7)
    contextos = {
        "normal": contexto_normal(args.endereco, registros),
        "excecao": contexto_excecao(args.endereco),
        "mudo": contexto_mudo(),
    }
    try:
        porta = serial.Serial(args.porta, baudrate=args.baudrate, bytesize=8, parity="N",
                              stopbits=1, timeout=0.02)
    except serial.SerialException as erro:
        print(f"ERRO: não foi possível abrir {args.porta}: {erro}", flush=True)
        return 2
    servidor = Servidor(porta, contextos[args.modo], registros)
    print("PRONTO", flush=True)

    ultimo = None
    proxima_leitura = 0.0
    parcial_desde = None
    while True:
        agora = time.monotonic()
        if args.controle and agora >= proxima_leitura:
            proxima_leitura = agora + 0.02
            dados = ler_controle(args.controle) if os.path.exists(args.controle) else None
            if dados is not None and dados != ultimo:
                ultimo = dados
                if "valor" in dados:
                    registros.setValues(0, [int(dados["valor"]) & 0xFFFF])
                modo = dados.get("modo", "normal")
                if modo in contextos:
                    servidor.contexto = contextos[modo]
                servidor.ajustar(dados)
                print(f"CONTROLE {json.dumps(dados, sort_keys=True)}", flush=True)
        try:
            # One byte as soon as it comes (or nothing after the 20 ms time-out), then whatever
            # else is already waiting: the answer leaves as soon as the frame is complete.
            recebido = porta.read(max(1, porta.in_waiting))
        except serial.SerialException:
            return 1
        if recebido:
            servidor.receber(recebido)
            parcial_desde = agora if servidor.framer._buffer else None  # pylint: disable=protected-access
        elif parcial_desde is not None and agora - parcial_desde > 0.1:
            # A frame left half-read (line noise, a master that gave up) must not swallow the
            # next request: RTU frames are delimited by silence.
            servidor.framer.resetFrame()
            parcial_desde = None


if __name__ == "__main__":
    sys.exit(main())
