#!/usr/bin/python3
"""A fake cloud service for the client's tests: HTTPS on 127.0.0.1 (or plain HTTP with --http).

Standard library only. Arguments: --porta (0 = any free port; the chosen one is printed as
"PORTA <n>"), --cert and --chave (the server's certificate and key, PEM), --estado (a folder).

The state folder holds, all optional and read at every request:
  conta.json         {"email", "password", "token", "lab_id", "organization_id", "user_id",
                      "expires_at", "provisioning"}; `token` is also accepted without a sign-in
  modo.json          hostile behaviour: one rule or a list of rules
                     {"rota": "/api/v1/events" | "*", "metodo": "POST" (optional),
                      "comportamento": "401" | "ok_false" | "500_texto" | "status" | "grande" |
                                       "gotejar" | "redirecionar" | "cortar" | "lento" |
                                       "duplicado" | "silencio",
                      "vezes": n (optional: only the first n matching requests), ...}
  amostras.json      the list GET /api/v1/samples answers (empty by default)
  desktop_sync.json  the object GET /api/v1/desktop-sync answers
  desktop_sync_paginas.json  instead of that, a list of such objects served as pages: no `since`
                     gives the first, `since` equal to a page's `next_cursor` the one after it,
                     and past the last an empty page that keeps the cursor
and, written by the peer:
  pedidos.jsonl      every request: {"metodo", "caminho", "cabecalhos" (lower-case names),
                     "corpo", "porta"}, one JSON line each, logged before any behaviour
  eventos.jsonl      every event received, as sent (duplicates too, with "duplicado")
  ao_vivo.jsonl      every live payload: {"lab_id", "payload"}
  esquema_falhas.jsonl  every event or live payload whose fields do not fit its schema
                     (esquemas_eventos.py): {"rota", "tipo", "falhas"}
The update server's routes and files are described in rotas_atualizacao.py.
"""

import argparse
import json
import os
import secrets
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import esquemas_eventos  # noqa: E402
import rotas_suporte  # noqa: E402
import rotas_atualizacao  # noqa: E402

CONTA_PADRAO = {
    "email": "operador@laboratorio.test",
    "password": "senha-de-teste",
    "token": None,
    "lab_id": "lab-1",
    "organization_id": "org-1",
    "user_id": "usr-1",
    "expires_at": "2099-12-31T23:59:59Z",
    "provisioning": None,
}

trava = threading.Lock()
tokens_emitidos = set()
eventos_vistos = set()
usos_regras = {}  # rule (as text) -> how many requests it has answered


def ler_json(caminho, padrao):
    try:
        with open(caminho, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return padrao


def anexar(caminho, objeto):
    linha = json.dumps(objeto, ensure_ascii=False) + "\n"
    with trava:
        with open(caminho, "a", encoding="utf-8") as f:
            f.write(linha)
            f.flush()


class Manipulador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "NuvemFalsa/1"
    # The headers and the body go out in separate writes: with Nagle on, a kept-alive connection
    # waits for the client's delayed ACK (40 ms) before the body.
    disable_nagle_algorithm = True

    def log_message(self, *args):  # quiet: the log is pedidos.jsonl
        pass

    # --- helpers -------------------------------------------------------------------------------
    @property
    def estado(self):
        return self.server.estado

    def conta(self):
        c = dict(CONTA_PADRAO)
        c.update(ler_json(os.path.join(self.estado, "conta.json"), {}))
        return c

    def responder(self, status, corpo, tipo="application/json; charset=utf-8", extras=None):
        dados = corpo if isinstance(corpo, bytes) else json.dumps(corpo, ensure_ascii=False).encode()
        self.send_response(status)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(dados)))
        for nome, valor in (extras or {}).items():
            self.send_header(nome, valor)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(dados)

    def regra(self, caminho):
        regras = ler_json(os.path.join(self.estado, "modo.json"), [])
        if isinstance(regras, dict):
            regras = [regras]
        for r in regras if isinstance(regras, list) else []:
            if not isinstance(r, dict) or r.get("rota") not in (caminho, "*"):
                continue
            if r.get("metodo") and r["metodo"] != self.command:
                continue
            chave = json.dumps(r, sort_keys=True)
            with trava:
                usos = usos_regras.get(chave, 0)
                if "vezes" in r and usos >= int(r["vezes"]):
                    continue
                usos_regras[chave] = usos + 1
            return r
        return None

    def conferir_esquema(self, rota, tipo, falhas):
        if falhas:
            anexar(os.path.join(self.estado, "esquema_falhas.jsonl"),
                   {"rota": rota, "tipo": tipo, "falhas": falhas})

    def autorizado(self):
        cab = self.headers.get("Authorization", "")
        if not cab.startswith("Bearer "):
            return False
        token = cab[len("Bearer "):]
        aceito = self.conta().get("token")
        with trava:
            return token in tokens_emitidos or (aceito is not None and token == aceito)

    # --- dispatch ------------------------------------------------------------------------------
    def tratar(self):
        tamanho = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(tamanho) if tamanho > 0 else b""
        partes = urlsplit(self.path)
        anexar(os.path.join(self.estado, "pedidos.jsonl"), {
            "metodo": self.command,
            "caminho": self.path,
            "cabecalhos": {k.lower(): v for k, v in self.headers.items()},
            "corpo": corpo.decode("utf-8", "replace"),
            "porta": self.server.server_address[1],
        })
        r = self.regra(partes.path)
        if r is not None and self.hostil(r):
            return
        try:
            dados = json.loads(corpo) if corpo else {}
        except ValueError:
            dados = None
        self.rota(partes.path, parse_qs(partes.query), dados, r)

    def hostil(self, r):
        """Plays the rule's behaviour; True when the answer was given (or refused)."""
        c = r.get("comportamento")
        if c == "401":
            self.responder(401, {"error": r.get("erro", "Sessão expirada.")})
        elif c == "ok_false":
            self.responder(200, {"ok": False, "error": r.get("erro", "Operação recusada.")})
        elif c == "500_texto":
            self.responder(500, r.get("corpo", "<html>Internal Server Error</html>").encode(),
                           tipo="text/html")
        elif c == "status":
            corpo = r.get("corpo", {})
            self.responder(int(r.get("status", 500)),
                           corpo.encode() if isinstance(corpo, str) else corpo)
        elif c == "grande":
            # A JSON text of exactly `bytes` bytes, sent chunked (no length known in advance).
            total = int(r.get("bytes", 8 * 1024 * 1024 + 1))
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            dados = b'"' + b"a" * (total - 2) + b'"'
            try:
                for i in range(0, total, 65536):
                    bloco = dados[i:i + 65536]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(bloco), bloco))
                self.wfile.write(b"0\r\n\r\n")
            except OSError:
                pass
        elif c == "gotejar":
            corpo = b'{"ok": true, "gotejado": "' + b"x" * 200 + b'"}'
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            intervalo = float(r.get("intervalo", 1.0))
            try:
                for i in range(len(corpo)):
                    self.wfile.write(corpo[i:i + 1])
                    self.wfile.flush()
                    time.sleep(intervalo)
            except OSError:
                pass
            self.close_connection = True
        elif c == "redirecionar":
            self.responder(int(r.get("status", 307)), {"error": "moved"},
                           extras={"Location": r["url"]})
        elif c == "cortar":
            corpo = json.dumps({"ok": True, "texto": "y" * 4000}).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            self.wfile.write(corpo[:len(corpo) // 3])
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif c == "lento":
            time.sleep(float(r.get("segundos", 5)))
            return False  # then the normal answer
        elif c == "silencio":
            time.sleep(float(r.get("segundos", 3600)))
            self.close_connection = True
        else:
            return False  # "duplicado" and unknown names are handled by the route
        return True

    def rota(self, caminho, consulta, dados, r):
        metodo = self.command
        if metodo == "GET" and rotas_atualizacao.tratar(self, caminho, r):
            return
        if caminho == "/api/v1/session" and metodo == "POST":
            conta = self.conta()
            if not isinstance(dados, dict) or dados.get("email") != conta["email"] or \
                    dados.get("password") != conta["password"]:
                self.responder(401, {"error": "E-mail ou senha inválidos."})
                return
            token = conta["token"] or "tok-" + secrets.token_hex(16)
            with trava:
                tokens_emitidos.add(token)
            resposta = {
                "access_token": token,
                "expires_at": conta["expires_at"],
                "user": {"id": conta["user_id"], "email": conta["email"]},
                "organization": {"id": conta["organization_id"]},
                "lab": {"id": conta["lab_id"]},
            }
            if conta.get("provisioning") is not None:
                resposta["provisioning"] = conta["provisioning"]
            self.responder(200, resposta)
            return
        if rotas_suporte.tratar(self, caminho, metodo, dados, anexar):
            return
        if not caminho.startswith("/api/v1/"):
            self.responder(404, {"error": "Rota desconhecida."})
            return
        if not self.autorizado():
            self.responder(401, {"error": "Sessão inválida."})
            return
        if caminho == "/api/v1/session" and metodo == "DELETE":
            token = self.headers.get("Authorization", "")[len("Bearer "):]
            with trava:
                tokens_emitidos.discard(token)
            self.responder(200, {"ok": True})
        elif caminho == "/api/v1/events" and metodo == "POST":
            if not isinstance(dados, dict) or not dados.get("event_id"):
                self.responder(400, {"error": "Evento sem event_id."})
                return
            with trava:
                duplicado = dados["event_id"] in eventos_vistos
                eventos_vistos.add(dados["event_id"])
            if r is not None and r.get("comportamento") == "duplicado":
                duplicado = True
            anexar(os.path.join(self.estado, "eventos.jsonl"),
                   dict(dados, duplicado=duplicado))
            self.conferir_esquema(caminho, dados.get("event_type"),
                                  esquemas_eventos.falhas_evento(dados))
            self.responder(200, {"ok": True, "duplicate": duplicado})
        elif caminho.startswith("/api/v1/labs/") and caminho.endswith("/live") and metodo == "PUT":
            lab_id = caminho[len("/api/v1/labs/"):-len("/live")]
            anexar(os.path.join(self.estado, "ao_vivo.jsonl"), {"lab_id": lab_id, "payload": dados})
            self.conferir_esquema(caminho, dados.get("status") if isinstance(dados, dict) else None,
                                  esquemas_eventos.falhas_ao_vivo(dados))
            self.responder(200, {"ok": True})
        elif caminho == "/api/v1/samples" and metodo == "GET":
            limite = int(consulta.get("limit", ["100"])[0])
            amostras = ler_json(os.path.join(self.estado, "amostras.json"), [])
            self.responder(200, {"samples": amostras[:limite]})
        elif caminho == "/api/v1/desktop-sync" and metodo == "GET":
            limite = int(consulta.get("limit", ["100"])[0])
            sync = ler_json(os.path.join(self.estado, "desktop_sync.json"), {})
            paginas = ler_json(os.path.join(self.estado, "desktop_sync_paginas.json"), None)
            if isinstance(paginas, list) and paginas:
                since = consulta.get("since", [""])[0]
                seguinte = 0
                if since:
                    cursores = [pg.get("next_cursor") for pg in paginas]
                    seguinte = cursores.index(since) + 1 if since in cursores else len(paginas)
                sync = (dict(paginas[seguinte]) if seguinte < len(paginas)
                        else {"tests": [], "next_cursor": since})
            sync.setdefault("tests", [])
            sync["tests"] = sync["tests"][:limite]
            sync.setdefault("next_cursor", None)
            self.responder(200, sync)
        else:
            self.responder(404, {"error": "Rota desconhecida."})

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = tratar


class Servidor(ThreadingHTTPServer):
    daemon_threads = True
    contexto = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a client that never completes it
        # (or rejects the certificate) holds up nobody else.
        if self.contexto is not None:
            try:
                request.settimeout(10)
                request = self.contexto.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
        try:
            super().finish_request(request, client_address)
        except (ssl.SSLError, OSError):
            pass


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--porta", type=int, default=0)
    p.add_argument("--cert")
    p.add_argument("--chave")
    p.add_argument("--estado", required=True)
    p.add_argument("--http", action="store_true", help="plain HTTP, no TLS")
    p.add_argument("--sair-com-stdin", action="store_true",
                   help="exit when standard input closes (the test that started it is gone)")
    a = p.parse_args()
    if a.sair_com_stdin:
        def vigiar():
            sys.stdin.buffer.read()
            os._exit(0)
        threading.Thread(target=vigiar, daemon=True).start()
    os.makedirs(a.estado, exist_ok=True)
    # A restarted peer still knows the events it kept (duplicates are answered as such).
    try:
        with open(os.path.join(a.estado, "eventos.jsonl"), encoding="utf-8") as f:
            for linha in f:
                try:
                    eventos_vistos.add(json.loads(linha).get("event_id"))
                except ValueError:
                    pass
    except OSError:
        pass
    servidor = Servidor(("127.0.0.1", a.porta), Manipulador)
    servidor.estado = a.estado
    if not a.http:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.chave)
        servidor.contexto = ctx
    print("PORTA %d" % servidor.server_address[1], flush=True)
    try:
        servidor.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
