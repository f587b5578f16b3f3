"""The support endpoint of the fake cloud peer: POST /suporte/v1/chamados.

State files (in the peer's state folder):
  suporte.json    optional {"token": "..."}: when set, only "Authorization: Bearer <token>" is
                  accepted (401 otherwise); {"resposta": ...} replaces the JSON answered
  chamados.jsonl  written: every ticket accepted, {"id_relato", "attachments": [{"filename",
                  "bytes"}], "autorizacao", "corpo_bytes"}, one JSON line each
The hostile switches of modo.json apply to this route as to any other.
"""

import base64
import binascii
import json
import os
import threading

ROTA = "/suporte/v1/chamados"
_trava = threading.Lock()
_contador = [0]


def _ler(caminho, padrao):
    try:
        with open(caminho, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return padrao


def tratar(h, caminho, metodo, dados, anexar):
    """Answers the support route; False for any other path."""
    if caminho != ROTA:
        return False
    if metodo != "POST":
        h.responder(405, {"error": "Use POST."})
        return True
    config = _ler(os.path.join(h.estado, "suporte.json"), {})
    autorizacao = h.headers.get("Authorization", "")
    token = config.get("token")
    if token and autorizacao != "Bearer " + token:
        h.responder(401, {"error": "Token do suporte inválido."})
        return True
    if not isinstance(dados, dict) or not dados.get("id_relato"):
        h.responder(400, {"error": "Chamado sem id_relato."})
        return True
    anexos = []
    for a in dados.get("attachments") or []:
        try:
            tamanho = len(base64.b64decode(a.get("content", ""), validate=True))
        except (binascii.Error, ValueError, AttributeError):
            h.responder(400, {"error": "Anexo não está em Base64."})
            return True
        anexos.append({"filename": a.get("filename"), "bytes": tamanho})
    with _trava:
        _contador[0] += 1
        n = _contador[0]
    anexar(os.path.join(h.estado, "chamados.jsonl"), {
        "id_relato": dados["id_relato"],
        "attachments": anexos,
        "autorizacao": autorizacao,
        "corpo_bytes": int(h.headers.get("Content-Length") or 0),
    })
    h.responder(200, config.get("resposta", {"ok": True, "protocolo": "KDX-%04d" % n,
                                               "email_id": "email-%d" % n}))
    return True
